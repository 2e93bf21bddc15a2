#pragma once

#include "update/updatepaths.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tamso {

// The folders a transaction writes into: a "Data/<name>" path goes to data, a "Setting/<name>"
// path to setting. The journal, the lock and the staging folders of "Data" paths live in data.
struct UpdateFolders {
    QString data;
    QString setting; // empty: "Setting/" paths are refused

    // A program directory's Data and Setting folders.
    static UpdateFolders ofProgramDir(const QString& programDir);
    // A data folder of any name on its own, as the analysis replaces it.
    static UpdateFolders ofDataFolder(const QString& dataFolder);
};

// Puts a set of new files into the program directory all at once. Each new file is first
// written to a staging folder beside its destination ("Data/.staging-XXXXXX/new/<name>", and the
// same under "Setting"), so moving it into place is a rename on the same file system. The commit
// records what it is about to do in the journal (Data/.update-journal), moves each replaced file
// into the staging folder ("old/<name>") and each new file into place, and deletes the journal
// once all is done. A process killed in between leaves the journal behind; the next run's
// recoverInterruptedUpdate puts every replaced file back.
//
// One transaction at a time per program directory: the caller holds the update lock.
class UpdateTransaction {
public:
    enum class CommitResult {
        Committed,      // every staged file is in place
        RolledBack,     // something failed; every file is as it was
        RollbackFailed, // something failed and not all could be undone: the journal stays for
                        // the next run's recovery
    };

    explicit UpdateTransaction(const QString& programDir);
    explicit UpdateTransaction(UpdateFolders folders);
    // Removes the staging folders, unless a failed rollback still needs them, and the Data or
    // Setting folder made for them when it stayed empty.
    ~UpdateTransaction();
    UpdateTransaction(const UpdateTransaction&) = delete;
    UpdateTransaction& operator=(const UpdateTransaction&) = delete;

    // The file to write the new content of path (an accepted update path) into; the same file
    // for the same path. Creates the staging folder on first use; empty (logged) when it cannot
    // be created or the path's folder is not one of the transaction's.
    QString stage(const QString& path);

    // Stages bytes, written and flushed to the disk, as the new content of record (one of the
    // update record paths: the version record and the kept keys), so the commit replaces it with
    // the files. False with *error set when it cannot be written.
    bool stageRecord(const RecordFile& record, QString* error);

    // Moves every staged file into place; on failure *error says why. A folder where a file
    // must go fails the commit before anything moves. The staged files (flushed by whoever wrote
    // them) and their folder reach the disk before the journal is written, and the renames
    // before it is deleted, so a power cut never leaves a half-written file in place.
    CommitResult commit(QString* error);

    // Called after each rename the commit makes; lets a test stop the process there.
    void setAfterRenameHook(std::function<void()> hook) { m_afterRename = std::move(hook); }

private:
    UpdateFolders m_folders;
    QHash<QString, QString> m_stagingFolders; // "Data"/"Setting" -> absolute staging folder
    QStringList m_createdFolders;             // "Data"/"Setting" folders made for staging
    std::vector<QString> m_paths;             // staged paths, in staging order
    std::function<void()> m_afterRename;
    bool m_keepStaging = false;
};

enum class RecoveryResult {
    Clean,         // there was no interrupted commit
    RolledBack,    // an interrupted commit was undone
    Unrecoverable, // a journal is there but could not be read or undone; nothing was deleted
    LinkRefused,   // the journal or a staging folder is a symbolic link: nothing was followed,
                   // moved or deleted
};

// Undoes a commit that was interrupted (by the journal it left), then deletes staging folders
// left by earlier runs. Call it before staging anything, holding the update lock. A symbolic link
// at the journal's or a staging folder's name is refused, never followed or deleted through.
RecoveryResult recoverInterruptedUpdate(const QString& programDir, QString* error);
RecoveryResult recoverInterruptedUpdate(const UpdateFolders& folders, QString* error);

// Data/.update-journal in programDir.
QString updateJournalFile(const QString& programDir);
QString updateJournalFile(const UpdateFolders& folders);

// Data/.update-lock: whoever replaces files in the folders holds it (QLockFile) from before the
// recovery until the commit is done.
QString updateLockFile(const UpdateFolders& folders);

} // namespace tamso
