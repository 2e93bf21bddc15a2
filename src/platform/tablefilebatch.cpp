#include "platform/tablefile.h"

#include "platform/dblog.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefileimage.h"

#include <sqlite3.h>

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

using SharedTableFile = std::shared_ptr<const CheckedTableFile>;

// Checks the files in order on a thread of its own, ahead of the loading thread that copies
// them. Each file is read and its table read first (take); its structure check then runs while
// the loading thread copies it inside a transaction, and the loading thread commits only once
// that check has passed (awaitStructure). A check that fails stops the copy of its own file
// (sqlite3_interrupt, the one call SQLite allows on a connection from another thread), never
// that of another. The thread is joined when this goes, whatever happened.
class CheckAhead {
public:
    CheckAhead(std::span<const TableFileRequest> files, sqlite3* loadingConnection)
        : m_files(files.begin(), files.end()) // copies: the thread reads nothing of the caller's
        , m_read(m_files.size())
        , m_structure(m_files.size())
        , m_loadingConnection(loadingConnection) {
        for (std::size_t i = 0; i < m_files.size(); ++i) {
            m_readResults.push_back(m_read[i].get_future());
            m_structureResults.push_back(m_structure[i].get_future());
        }
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            // No thread to be had: each file is checked whole when it is taken.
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

    // File i read and its table read, or the error that refused it (thrown). Its copy may start.
    SharedTableFile take(std::size_t i) {
        if (!m_thread.joinable()) {
            TableFileCheck check(m_files[i].fileName, m_files[i].expectedTable);
            check.checkStructure();
            return check.file();
        }
        {
            const std::lock_guard lock(m_mutex);
            m_copying = i;
            m_copyRunning = false;
        }
        m_wake.notify_all();
        SharedTableFile file = m_readResults[i].get();
        const std::lock_guard lock(m_mutex);
        m_copyRunning = true;
        return file;
    }
    // Returns once the structure check of file i has passed; throws its error when it failed.
    void awaitStructure(std::size_t i) {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_copyRunning = false;
        }
        m_structureResults[i].get();
    }
    // The loading thread has finished with file's image.
    void copied(const SharedTableFile& file) {
        if (file == nullptr)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_waitingBytes -= file->image.size();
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
            std::unique_ptr<TableFileCheck> check;
            try {
                check =
                    std::make_unique<TableFileCheck>(m_files[i].fileName, m_files[i].expectedTable);
                {
                    const std::lock_guard lock(m_mutex);
                    m_waitingBytes += check->file()->image.size();
                }
                m_read[i].set_value(check->file());
            } catch (...) {
                m_read[i].set_exception(std::current_exception());
                continue;
            }
            try {
                check->checkStructure();
                m_structure[i].set_value();
            } catch (...) {
                stopCopyOf(i);
                m_structure[i].set_exception(std::current_exception());
            }
        }
    }

    void stopCopyOf(std::size_t i) {
        const std::lock_guard lock(m_mutex);
        if (m_loadingConnection != nullptr && m_copying == i && m_copyRunning)
            sqlite3_interrupt(m_loadingConnection);
    }

    const std::vector<TableFileRequest> m_files;
    std::vector<std::promise<SharedTableFile>> m_read;
    std::vector<std::promise<void>> m_structure;
    std::vector<std::future<SharedTableFile>> m_readResults;
    std::vector<std::future<void>> m_structureResults;
    sqlite3* m_loadingConnection;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_copying = 0;  // the file the loading thread copies or waits for
    bool m_copyRunning = false; // its copy runs and may be stopped
    qint64 m_waitingBytes = 0;  // images read and not yet copied
    bool m_stop = false;
    std::thread m_thread; // last: started when everything it uses exists
};

} // namespace

std::vector<TableFileResult> loadTableFiles(MemDatabase& db,
                                            std::span<const TableFileRequest> files) {
    std::vector<TableFileResult> results(files.size());
    if (files.empty())
        return results;
    sqlite3* connection = nullptr;
    try {
        connection = db.handle();
    } catch (const SqliteError&) {
        // Each copy reports it.
    }
    CheckAhead checks(files, connection);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TableFileResult& result = results[i];
        SharedTableFile file;
        try {
            file = checks.take(i);
            result.table =
                copyCheckedTableFile(db, *file, [&checks, i] { checks.awaitStructure(i); });
        } catch (...) {
            result.error = std::current_exception();
        }
        checks.copied(file);
    }
    return results;
}

} // namespace tamso
