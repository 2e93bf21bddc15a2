/*
 * Runs the work on a new thread, or at once on the caller's thread when none can start. run()
 * keeps any exception so join() can rethrow it after waiting.
 */
#include "analysis/parallel/workerthread.h"

#include "analysis/analysislog.h"

#include <system_error>
#include <utility>

namespace tamso {

WorkerThread::WorkerThread(std::function<void()> work)
    : m_work(std::move(work)) {
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        qCWarning(lcAnalysis) << "no second thread, working on one:" << error.what();
        run();
    }
}

// Waits but does not rethrow, so an error that join() never took is dropped.
WorkerThread::~WorkerThread() {
    if (m_thread.joinable())
        m_thread.join();
}

void WorkerThread::join() {
    if (m_thread.joinable())
        m_thread.join();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

void WorkerThread::run() {
    try {
        m_work();
    } catch (...) {
        m_error = std::current_exception();
    }
}

} // namespace tamso
