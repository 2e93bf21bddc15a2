#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace tamso {

// Runs work on a thread of its own, beside the caller: the engine reads its two big files and
// writes its biggest table that way, on a machine's second core. join() waits for the work and
// rethrows what it threw; the destructor waits too, so the work never outlives what it uses.
// When no thread can be started the work runs at once, in the constructor.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void join();

private:
    void run();

    std::function<void()> m_work;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace tamso
