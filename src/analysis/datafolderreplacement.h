#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace tamso {

class UpdateTransaction;

// Another run (of the analysis, the demo or the updater) holds the data folder.
class DataFolderBusyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces files of a data folder all at once, with the update's transaction. From construction
// to destruction the run holds the folder's update lock, the one the updater takes, so a second
// run stops at once instead of mixing its files with this one's. Construction first puts back what
// an interrupted earlier run left half-replaced (by its journal) and removes staging folders left
// behind; the commit records each rename in the journal before making it. A kill at any moment
// therefore leaves the folder wholly as it was or, once the commit is done, wholly new.
class DataFolderReplacement {
public:
    // Creates dataFolder when missing. Throws DataFolderBusyError when another run holds it and
    // std::runtime_error when it cannot be created, locked or recovered.
    explicit DataFolderReplacement(const QString& dataFolder);
    // Removes the staging folder and releases the lock; removes a data folder it had to create
    // when nothing was moved in.
    ~DataFolderReplacement();
    DataFolderReplacement(const DataFolderReplacement&) = delete;
    DataFolderReplacement& operator=(const DataFolderReplacement&) = delete;

    // The file to write the new content of the data file name into. Throws std::runtime_error
    // when the staging folder cannot be made.
    QString stage(const QString& name);

    // Flushes the staged files to the disk and moves them into place. Throws std::runtime_error
    // when that fails: the folder is then as it was (or, when even undoing failed, its journal
    // makes the next run put it back).
    void commit();

    // Called after each rename of the commit; lets a test stop the process there.
    void setAfterRenameHook(std::function<void()> hook);

private:
    QString m_folder;
    bool m_created = false;
    bool m_committed = false;
    QLockFile m_lock;
    std::unique_ptr<UpdateTransaction> m_transaction;
    QStringList m_staged;
};

} // namespace tamso
