#include "platform/tablefile.h"

#include "platform/dblog.h"
#include "platform/tablefileimage.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace tamso {

namespace {

// Checked images wait in memory for their copy: the checks run ahead of the copies while the
// images waiting hold less than this, and always at least one file ahead.
constexpr qint64 kLargestWaitingImages = qint64(256) << 20;

// Checks the files in order on a thread of its own, ahead of the loading thread that copies
// them. The loading thread takes each result in order (take) and says when it has finished with
// the file's image (copied). The thread is joined when this goes, whatever happened.
class CheckAhead {
public:
    explicit CheckAhead(std::span<const TableFileRequest> files)
        : m_files(files.begin(), files.end()) // copies: the thread reads nothing of the caller's
        , m_results(m_files.size()) {
        for (auto& result : m_results)
            m_futures.push_back(result.get_future());
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            // No thread to be had: each file is checked when its result is taken.
            qCWarning(lcDb) << "table files checked on the loading thread:" << error.what();
        }
    }
    ~CheckAhead() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    CheckAhead(const CheckAhead&) = delete;
    CheckAhead& operator=(const CheckAhead&) = delete;

    // The checked file i, or the error its check refused it with (thrown).
    CheckedTableFile take(std::size_t i) {
        if (!m_thread.joinable())
            return checkTableFile(m_files[i].fileName, m_files[i].expectedTable);
        {
            const std::lock_guard lock(m_mutex);
            m_copying = i;
        }
        m_wake.notify_all();
        return m_futures[i].get();
    }
    void copied(const CheckedTableFile& file) {
        {
            const std::lock_guard lock(m_mutex);
            m_waitingBytes -= file.image.size();
        }
        m_wake.notify_all();
    }

private:
    void run() {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this, i] {
                    return m_stop || i <= m_copying + 1 || m_waitingBytes < kLargestWaitingImages;
                });
                if (m_stop)
                    return;
            }
            try {
                CheckedTableFile checked =
                    checkTableFile(m_files[i].fileName, m_files[i].expectedTable);
                {
                    const std::lock_guard lock(m_mutex);
                    m_waitingBytes += checked.image.size();
                }
                m_results[i].set_value(std::move(checked));
            } catch (...) {
                m_results[i].set_exception(std::current_exception());
            }
        }
    }

    const std::vector<TableFileRequest> m_files;
    std::vector<std::promise<CheckedTableFile>> m_results;
    std::vector<std::future<CheckedTableFile>> m_futures;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_copying = 0; // the file the loading thread copies or waits for
    qint64 m_waitingBytes = 0; // images checked and not yet copied
    bool m_stop = false;
    std::thread m_thread; // last: started when everything it uses exists
};

} // namespace

std::vector<TableFileResult> loadTableFiles(MemDatabase& db,
                                            std::span<const TableFileRequest> files) {
    std::vector<TableFileResult> results(files.size());
    if (files.empty())
        return results;
    CheckAhead checks(files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TableFileResult& result = results[i];
        CheckedTableFile checked;
        try {
            checked = checks.take(i);
        } catch (...) {
            result.error = std::current_exception();
            continue;
        }
        try {
            result.table = copyCheckedTableFile(db, checked);
        } catch (...) {
            result.error = std::current_exception();
        }
        checks.copied(checked);
    }
    return results;
}

} // namespace tamso
