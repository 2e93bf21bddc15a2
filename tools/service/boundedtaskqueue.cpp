/*
 * Runs accepted connections on a fixed set of worker threads that take jobs from one queue under a
 * mutex. When the queue already holds m_maxWaiting jobs, enqueue runs the job on the calling
 * thread instead, with the thread-local overflow flag set for exactly that call.
 */
#include "boundedtaskqueue.h"

namespace tamso::service {

namespace {
thread_local bool t_overflowing = false;
} // namespace

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t maxWaiting)
    : m_maxWaiting(maxWaiting) {
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() {
    shutdown();
}

void BoundedTaskQueue::enqueue(std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_jobs.size() < m_maxWaiting) {
            m_jobs.push_back(std::move(job));
            // m_waiting mirrors the queue length after every push and pop, so hasWaiting() can
            // read it without the lock.
            m_waiting = m_jobs.size();
            m_wake.notify_one();
            return;
        }
    }
    t_overflowing = true;
    job();
    t_overflowing = false;
}

void BoundedTaskQueue::shutdown() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable())
            thread.join();
    }
}

bool BoundedTaskQueue::overflowing() {
    return t_overflowing;
}

void BoundedTaskQueue::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // Once stopping, a worker keeps taking jobs until the queue is empty and only then
            // returns, so shutdown's joins wait for every queued job.
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Jobs still waiting at shutdown are run: each one closes its connection.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_waiting = m_jobs.size();
        }
        job();
    }
}

} // namespace tamso::service
