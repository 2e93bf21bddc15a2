#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tamso::service {

// The thread pool that serves connections: a fixed number of threads and a bounded queue of
// accepted connections waiting for one. A connection that finds the queue full is not queued:
// its job runs at once on the accepting thread with overflowing() true, so that the server
// answers it "503" without reading and closes it, and the accept loop never blocks or grows.
class BoundedTaskQueue final : public httplib::TaskQueue {
public:
    BoundedTaskQueue(std::size_t threads, std::size_t maxWaiting);
    ~BoundedTaskQueue() override;

    void enqueue(std::function<void()> job) override;
    void shutdown() override;

    // True while an overflowing job runs on the calling thread.
    static bool overflowing();
    // Whether accepted connections are waiting for a thread.
    bool hasWaiting() const { return m_waiting.load(std::memory_order_relaxed) > 0; }

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::atomic<std::size_t> m_waiting{0}; // m_jobs.size(), readable without the lock
    std::size_t m_maxWaiting;
    bool m_stopping = false;
};

} // namespace tamso::service
