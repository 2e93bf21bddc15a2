/*
 * Carries log lines from any thread to one descriptor through a bounded in-memory queue that a
 * writer thread of its own drains. push appends under the mutex and wakes the writer, or only
 * counts the line as dropped when it would pass the byte bound. run takes batches, writes them
 * with the mutex released, and adds a note of how many lines were dropped since the last note that
 * was written. activate publishes one queue through an atomic pointer and sends Qt's messages into
 * it. The destructor sets a one-second deadline, after which writeOut gives up and whatever
 * remains is counted as dropped.
 */
#include "logqueue.h"

#include <QtGlobal>

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace tamso::service {

namespace {

using Clock = std::chrono::steady_clock;

// Atomic because Qt's message handler reads it from whichever thread logs, while activate may
// change it.
std::atomic<LogQueue*> s_active{nullptr};

void queueQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The line is formatted here, on the logging thread, so the writer thread only copies bytes.
    const QString line = qFormatLogMessage(type, context, message) + QLatin1Char('\n');
    if (LogQueue* queue = s_active.load())
        queue->push(line.toStdString());
    // A fatal message ends the process here, right after it is queued.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

// m_writer is declared last, so the thread running run() starts only after every other member is
// initialized.
LogQueue::LogQueue(int descriptor, std::size_t maxQueuedBytes)
    : m_descriptor(descriptor)
    , m_maxQueuedBytes(maxQueuedBytes)
    , m_writer([this] { run(); }) {}

LogQueue::~LogQueue() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // From now on writeOut keeps waiting for a slow reader for at most this one more second.
        m_giveUpAt = Clock::now() + std::chrono::seconds(1);
    }
    m_wake.notify_all();
    // run returns once the queue and the drop count are written out, or once writeOut has given
    // up.
    m_writer.join();
}

void LogQueue::push(std::string line) {
    {
        const std::lock_guard lock(m_mutex);
        // Example: with the 256 KiB bound and 250 KiB queued, a 10 KiB line is dropped; a line
        // longer than the bound is always dropped.
        if (m_queuedBytes + line.size() > m_maxQueuedBytes) {
            ++m_dropped;
            return;
        }
        m_queuedBytes += line.size();
        m_lines.push_back(std::move(line));
    }
    m_wake.notify_one();
}

std::uint64_t LogQueue::dropped() const {
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

LogQueue* LogQueue::active() {
    return s_active.load();
}

void LogQueue::activate(LogQueue* queue) {
    s_active.store(queue);
    // Passing nullptr gives Qt back its default handler.
    qInstallMessageHandler(queue ? queueQtMessage : nullptr);
}

bool LogQueue::writeOut(std::string_view text) {
    while (!text.empty()) {
        pollfd descriptor{m_descriptor, POLLOUT, 0};
        // The 100 ms timeout wakes the loop to check the stop deadline even when the reader never
        // drains the pipe; EINTR and a timeout both retry.
        const int ready = ::poll(&descriptor, 1, 100);
        if (ready <= 0) {
            if (ready < 0 && errno != EINTR)
                return false;
            const std::lock_guard lock(m_mutex);
            if (m_stopping && Clock::now() >= m_giveUpAt)
                return false;
            continue;
        }
        // An error on the descriptor or a descriptor that is not open cannot be waited out.
        if (descriptor.revents & (POLLERR | POLLNVAL))
            return false;
        // At most PIPE_BUF at a time: a pipe that polls writable takes that much without waiting.
        const ssize_t written =
            ::write(m_descriptor, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void LogQueue::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A pending drop count is reason to wake even with no lines queued, so the note can go out
        // on its own.
        m_wake.wait(lock, [this] {
            return m_stopping || !m_lines.empty() || m_dropped > m_droppedReported;
        });
        if (m_lines.empty() && m_dropped == m_droppedReported && m_stopping)
            return;
        std::string text;
        // Batches stop after passing 64 KiB, not before: two 40 KiB lines make one 80 KiB write.
        while (!m_lines.empty() && text.size() < 64 * 1024) {
            text += m_lines.front();
            m_queuedBytes -= m_lines.front().size();
            m_lines.pop_front();
        }
        const std::uint64_t dropped = m_dropped - m_droppedReported;
        // Released while writing, so push only ever waits for the mutex, never for the descriptor.
        lock.unlock();
        if (dropped > 0)
            text += "tamso.service: " + std::to_string(dropped) +
                    " log lines dropped: standard error was not read fast enough\n";
        const bool written = writeOut(text);
        lock.lock();
        if (written) {
            // A drop count counts as reported only once its note was written.
            m_droppedReported += dropped;
            continue;
        }
        // Nobody takes the log: what could not be written is lost, and so is the report of it.
        m_dropped += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
        m_droppedReported = m_dropped;
        if (m_stopping) {
            // When stopping, lines never taken from the queue are counted too, so dropped() covers
            // everything that was lost.
            m_dropped += m_lines.size();
            return;
        }
    }
}

} // namespace tamso::service
