#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tamso::service {

// Lines on their way to a descriptor (standard error), written by a thread of their own so that
// no request ever waits for the log: when the reader of the log falls behind by more than a
// bounded number of bytes, further lines are dropped and counted, and the count is written as
// soon as the reader takes lines again.
class LogQueue {
public:
    explicit LogQueue(int descriptor, std::size_t maxQueuedBytes = 256 * 1024);
    // Writes what is queued for at most a second more; what is left is counted as dropped.
    ~LogQueue();
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Never waits for the descriptor.
    void push(std::string line);
    std::uint64_t dropped() const;

    // The queue that the service's logs go through while it runs; nullptr otherwise (lines are
    // then written directly).
    static LogQueue* active();
    // Makes queue the active one and sends Qt's messages through it; nullptr undoes both.
    static void activate(LogQueue* queue);

private:
    void run();
    // Writes text whole unless stopping and past the final deadline; false when it gave up.
    bool writeOut(std::string_view text);

    int m_descriptor;
    std::size_t m_maxQueuedBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_lines;
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedReported = 0;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_giveUpAt{};
    std::thread m_writer;
};

} // namespace tamso::service
