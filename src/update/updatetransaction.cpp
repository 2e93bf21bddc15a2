/*
 * Stages new files in one staging folder per top folder (Data or Setting) and swaps them into
 * place under a journal written to disk, so an interrupted swap can be undone. stage and
 * stageRecord create each staging folder with "new" and "old" subfolders on first use and record
 * every path once, in order. commit writes the journal with every path and whether it existed,
 * moves each existing target into "old" and each staged file into place, syncs the folders and
 * deletes the journal, which is the commit point. When that fails, rollBack reverses the renames
 * from the journal; recoverInterruptedUpdate does the same for a journal left by an earlier run
 * and then deletes leftover staging folders. The destructor deletes the staging folders unless a
 * rollback failed and their backups are still needed.
 */
#include "update/updatetransaction.h"

#include "update/localfiles.h"
#include "update/updatepaths.h"
#include "update/updaterlog.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Leftover staging folders are found by this prefix; data file names cannot start with ".", so an
// update path never takes such a name.
const QString kStagingPrefix = QStringLiteral(".staging-");
// The journal is read with a limit of 1 MiB (1,048,576 bytes).
constexpr qint64 kMaxJournalSize = 1024 * 1024;

// existed records whether the target was there before the commit; it decides whether commit moves
// the old file aside first and whether rollBack deletes a new file.
struct JournalEntry {
    QString path;
    bool existed = false;
};

// What the commit is about to do: enough to undo any prefix of its renames.
struct Journal {
    // Only the staging folder's own name is kept, and readJournal accepts only names of the form
    // ".staging-" followed by letters and digits.
    QHash<QString, QString> stagingNames; // "Data"/"Setting" -> ".staging-XXXXXX"
    std::vector<JournalEntry> entries;
};

// A dangling symbolic link counts as present, though QFileInfo::exists alone says it is not,
// because a rename onto that name would replace it.
bool pathExists(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() || info.isSymLink();
}

// The folder of a path's top ("Data" or "Setting"); empty when the transaction has none.
QString topFolder(const UpdateFolders& folders, const QString& top) {
    if (top == u"Data")
        return folders.data;
    if (top == u"Setting")
        return folders.setting;
    return QString();
}

// Where an accepted update path lies on the disk.
QString localPath(const UpdateFolders& folders, const QString& path) {
    // Drops the first component: "Data/a.txt" becomes "a.txt" inside folders.data.
    return QDir(topFolder(folders, topFolderOf(path))).filePath(path.section(u'/', 1));
}

QString folderOf(const UpdateFolders& folders, const QString& top, const QString& stagingName) {
    return QDir(topFolder(folders, top)).filePath(stagingName);
}

// Keeps only the last component, so "Data/a.txt" stages as <staging>/new/a.txt.
QString stagedFile(const QString& stagingFolder, const QString& path) {
    return stagingFolder + QStringLiteral("/new/") + path.section(u'/', -1);
}

QString backupFile(const QString& stagingFolder, const QString& path) {
    return stagingFolder + QStringLiteral("/old/") + path.section(u'/', -1);
}

bool isStagingName(const QString& name) {
    // Anchored at both ends, so a name holding "/" or ".." never matches and a journal cannot
    // point outside its top folder.
    static const QRegularExpression pattern(QStringLiteral("^\\.staging-[A-Za-z0-9]+$"));
    return pattern.match(name).hasMatch();
}

QByteArray journalJson(const Journal& journal) {
    Json staging = Json::object();
    for (auto it = journal.stagingNames.cbegin(); it != journal.stagingNames.cend(); ++it)
        staging[it.key().toStdString()] = it.value().toStdString();
    Json files = Json::array();
    for (const JournalEntry& entry : journal.entries)
        files.push_back(Json{{"path", entry.path.toStdString()}, {"existed", entry.existed}});
    return QByteArray::fromStdString(Json{{"staging", staging}, {"files", files}}.dump() + '\n');
}

// The journal, checked so that every path it leads to stays inside the program's Data and
// Setting folders. std::nullopt when it cannot be read or is not a journal.
std::optional<Journal> readJournal(const QString& fileName, const UpdateFolders& folders) {
    Journal journal;
    try {
        // Parse errors and missing or mistyped keys throw nlohmann exceptions, which the catch
        // below turns into std::nullopt.
        const QByteArray bytes = readFileNoFollow(fileName, kMaxJournalSize);
        const Json document = Json::parse(bytes.constBegin(), bytes.constEnd());
        for (const auto& [top, name] : document.at("staging").items()) {
            const QString folder = QString::fromStdString(top);
            const QString stagingName = QString::fromStdString(name.get<std::string>());
            if (topFolder(folders, folder).isEmpty() || !isStagingName(stagingName))
                throw std::runtime_error("bad staging folder");
            journal.stagingNames.insert(folder, stagingName);
        }
        for (const Json& item : document.at("files")) {
            JournalEntry entry{QString::fromStdString(item.at("path").get<std::string>()),
                               item.at("existed").get<bool>()};
            // Each path must be an update path or a record path, and its top folder must have a
            // staging folder in the journal, so rollBack only touches files in Data or Setting.
            if ((classifyUpdatePath(entry.path) == UpdatePathKind::Refused &&
                 !isUpdateRecordPath(entry.path)) ||
                !journal.stagingNames.contains(topFolderOf(entry.path)))
                throw std::runtime_error("bad path");
            journal.entries.push_back(entry);
        }
    } catch (const std::exception& error) {
        qCWarning(lcUpdater) << "the update journal" << fileName
                             << "is not usable:" << QString::fromUtf8(error.what());
        return std::nullopt;
    }
    return journal;
}

// Undoes whatever part of the journal's renames happened, newest first, and deletes the
// journal. Safe to run again after being interrupted itself: each step looks at what is there.
bool rollBack(const UpdateFolders& folders, const Journal& journal) {
    bool complete = true;
    // Newest first, so the renames of one path undo in reverse order: the new file leaves the
    // target before the backup returns.
    for (auto it = journal.entries.crbegin(); it != journal.entries.crend(); ++it) {
        const QString folder =
            folderOf(folders, topFolderOf(it->path), journal.stagingNames[topFolderOf(it->path)]);
        const QString target = localPath(folders, it->path);
        const QString backup = backupFile(folder, it->path);
        // A backup in "old" means the target was moved aside; moving it back also replaces any new
        // file already moved in.
        if (pathExists(backup)) {
            complete = renameReplacing(backup, target) && complete;
        } else if (!it->existed && !pathExists(stagedFile(folder, it->path)) &&
                   pathExists(target)) {
            // The new file had already been moved in where there was none.
            if (!QFile::remove(target)) {
                qCWarning(lcUpdater) << "cannot remove the new file" << target;
                complete = false;
            }
        }
    }
    const QString journalFile = updateJournalFile(folders);
    // The journal is deleted only when every step succeeded, so a partial rollback leaves it for
    // the next run to try again.
    if (complete && !QFile::remove(journalFile)) {
        qCWarning(lcUpdater) << "cannot delete the update journal" << journalFile;
        complete = false;
    }
    return complete;
}

void removeStagingFolder(const QString& folder) {
    // Deleting "through" a link would delete whatever it points to. Inside the folder,
    // removeRecursively removes links themselves and never descends into them.
    if (isSymbolicLink(folder)) {
        qCWarning(lcUpdater) << "not deleting the staging folder" << folder
                             << ": it is a symbolic link";
        return;
    }
    if (!QDir(folder).removeRecursively())
        qCWarning(lcUpdater) << "cannot delete the staging folder" << folder;
}

// The first of a staging folder and its "new" and "old" folders that is a symbolic link; empty
// when none is. Files are moved out of them by name, so a link would bring in files from
// anywhere.
QString linkInStagingFolder(const QString& folder) {
    for (const QString& name :
         {folder, folder + QStringLiteral("/new"), folder + QStringLiteral("/old")})
        if (isSymbolicLink(name))
            return name;
    return QString();
}

QString linkRefusal(const QString& link) {
    return QStringLiteral("%1 is a symbolic link; the update never follows one. Remove the link "
                          "and try again")
        .arg(link);
}

// Goes on after a failure, so one folder that cannot be synced does not keep the others from being
// synced.
bool syncFolders(const QStringList& folders) {
    bool synced = true;
    for (const QString& folder : folders)
        synced = syncFolder(folder) && synced;
    return synced;
}

} // namespace

// Neither folder is created here.
UpdateFolders UpdateFolders::ofProgramDir(const QString& programDir) {
    return {QDir(programDir).filePath(QStringLiteral("Data")),
            QDir(programDir).filePath(QStringLiteral("Setting"))};
}

// Paths under Setting cannot be staged here, because topFolder returns empty for them.
UpdateFolders UpdateFolders::ofDataFolder(const QString& dataFolder) {
    return {dataFolder, QString()};
}

QString updateJournalFile(const QString& programDir) {
    return updateJournalFile(UpdateFolders::ofProgramDir(programDir));
}

// The journal and the lock both live in the data folder.
QString updateJournalFile(const UpdateFolders& folders) {
    return QDir(folders.data).filePath(QStringLiteral(".update-journal"));
}

QString updateLockFile(const UpdateFolders& folders) {
    return QDir(folders.data).filePath(QStringLiteral(".update-lock"));
}

UpdateTransaction::UpdateTransaction(const QString& programDir)
    : UpdateTransaction(UpdateFolders::ofProgramDir(programDir)) {}

UpdateTransaction::UpdateTransaction(UpdateFolders folders)
    : m_folders(std::move(folders)) {}

// After a failed rollback the staging folders hold the backups the journal points at, so they are
// left for the next run's recovery.
UpdateTransaction::~UpdateTransaction() {
    if (m_keepStaging)
        return;
    for (const QString& folder : std::as_const(m_stagingFolders))
        removeStagingFolder(folder);
    for (const QString& folder : std::as_const(m_createdFolders))
        QDir().rmdir(folder); // fails, as it should, when files were moved in
}

QString UpdateTransaction::stage(const QString& path) {
    const QString top = topFolderOf(path);
    // One staging folder per top folder, made for its first path and reused for the rest.
    if (!m_stagingFolders.contains(top)) {
        const QString parent = topFolder(m_folders, top);
        if (parent.isEmpty()) {
            qCWarning(lcUpdater) << "no folder to stage" << path << "in";
            return QString();
        }
        // A top folder created here is remembered so the destructor can remove it again while it
        // is still empty.
        if (!QFileInfo::exists(parent) && QDir().mkpath(parent))
            m_createdFolders.append(parent);
        // QTemporaryDir replaces the XXXXXX with a unique suffix, so two transactions never share
        // a staging folder.
        QTemporaryDir staging(parent + u'/' + kStagingPrefix + QStringLiteral("XXXXXX"));
        if (!staging.isValid() || !QDir(staging.path()).mkpath(QStringLiteral("new")) ||
            !QDir(staging.path()).mkpath(QStringLiteral("old"))) {
            qCWarning(lcUpdater) << "cannot create a staging folder in" << parent << ":"
                                 << staging.errorString();
            return QString();
        }
        // Auto-removal is turned off because the folder must outlive this QTemporaryDir; the
        // transaction's destructor removes it instead.
        staging.setAutoRemove(false);
        m_stagingFolders.insert(top, staging.path());
    }
    // A path staged twice is recorded once, in the order of its first staging, which is the order
    // commit renames in.
    if (std::find(m_paths.cbegin(), m_paths.cend(), path) == m_paths.cend())
        m_paths.push_back(path);
    return stagedFile(m_stagingFolders.value(top), path);
}

bool UpdateTransaction::stageRecord(const RecordFile& record, QString* error) {
    // Records go through stage like fetched files, so commit renames them into Setting along with
    // the files.
    const QString fileName = stage(record.path);
    if (fileName.isEmpty()) {
        *error = QStringLiteral("cannot create a staging folder for ") + record.path;
        return false;
    }
    try {
        // Written durably here because commit syncs only the folders, never the contents of a
        // staged file.
        writeFileDurably(fileName, record.bytes);
    } catch (const FileWriteError& failure) {
        *error = QStringLiteral("cannot write %1: %2")
                     .arg(localPath(m_folders, record.path), QString::fromUtf8(failure.what()));
        qCWarning(lcUpdater).noquote() << *error;
        return false;
    }
    return true;
}

UpdateTransaction::CommitResult UpdateTransaction::commit(QString* error) {
    Journal journal;
    // The journal keeps only the last component of each staging folder's path.
    for (auto it = m_stagingFolders.cbegin(); it != m_stagingFolders.cend(); ++it)
        journal.stagingNames.insert(it.key(), QFileInfo(it.value()).fileName());
    for (const QString& path : m_paths) {
        const QFileInfo target(localPath(m_folders, path));
        // A folder there is not ours to move, and would be deleted with the staging folder.
        if (target.isDir() && !target.isSymLink()) {
            *error = QStringLiteral("%1 is a folder, not a file").arg(target.filePath());
            qCWarning(lcUpdater).noquote() << *error;
            return CommitResult::RolledBack;
        }
        // existed is taken before any rename and decides whether this path gets a backup.
        journal.entries.push_back({path, pathExists(target.filePath())});
    }

    // Each staged file was flushed to the disk as it arrived; its name in the staging folder
    // must be too before the journal counts on moving it in.
    QStringList stagingFolders;
    QStringList destinationFolders;
    for (auto it = m_stagingFolders.cbegin(); it != m_stagingFolders.cend(); ++it) {
        // Both subfolders are synced: "new" for the staged names, "old" for the backups the
        // renames will add.
        stagingFolders << it.value() + QStringLiteral("/new")
                       << it.value() + QStringLiteral("/old");
        destinationFolders << topFolder(m_folders, it.key());
    }
    for (const QString& folder : std::as_const(m_stagingFolders)) {
        // Ours when made; a link put there since would move files in from anywhere.
        const QString link = linkInStagingFolder(folder);
        if (!link.isEmpty()) {
            *error = linkRefusal(link);
            qCWarning(lcUpdater).noquote() << *error;
            return CommitResult::RolledBack;
        }
    }
    // Returning here leaves no journal behind and nothing moved in the target folders.
    if (!syncFolders(stagingFolders)) {
        *error = QStringLiteral("cannot flush the staged files to disk");
        qCWarning(lcUpdater).noquote() << *error;
        return CommitResult::RolledBack;
    }

    const QString journalFile = updateJournalFile(m_folders);
    // mkpath does nothing when the folder already exists.
    QDir().mkpath(QFileInfo(journalFile).absolutePath());
    try {
        writeFileDurably(journalFile, journalJson(journal));
    } catch (const FileWriteError& writeError) {
        *error = QStringLiteral("cannot write the update journal: %1")
                     .arg(QString::fromStdString(writeError.what()));
        qCWarning(lcUpdater).noquote() << *error;
        return CommitResult::RolledBack;
    }

    // m_afterRename, when set, is called after each single rename.
    const auto afterRename = [this] {
        if (m_afterRename)
            m_afterRename();
    };
    bool moved = true;
    // An existing path takes two renames: "Data/a.txt" moves to old/a.txt, then new/a.txt takes
    // its name; a new path takes only the second.
    for (const JournalEntry& entry : journal.entries) {
        const QString folder = m_stagingFolders.value(topFolderOf(entry.path));
        const QString target = localPath(m_folders, entry.path);
        if (entry.existed) {
            moved = renameReplacing(target, backupFile(folder, entry.path));
            if (!moved)
                break;
            afterRename();
        }
        moved = renameReplacing(stagedFile(folder, entry.path), target);
        if (!moved)
            break;
        afterRename();
    }
    // The renames reach the disk before the journal that could undo them is deleted.
    const bool synced = moved && syncFolders(destinationFolders + stagingFolders);
    // Deleting the journal is the moment the update counts as done.
    if (synced && QFile::remove(journalFile)) {
        // The journal's folder is synced so its deletion lasts; a failure here is not reported,
        // since the files are already in place.
        syncFolder(QFileInfo(journalFile).absolutePath());
        return CommitResult::Committed;
    }

    *error = !moved    ? QStringLiteral("cannot move the new files into place")
             : !synced ? QStringLiteral("cannot flush the moved files to disk")
                       : QStringLiteral("cannot delete the update journal ") + journalFile;
    // On success rollBack has deleted the journal, and the destructor later removes the staging
    // folders.
    if (rollBack(m_folders, journal))
        return CommitResult::RolledBack;
    // Stops the destructor from deleting the backups the journal still names.
    m_keepStaging = true;
    *error += QStringLiteral("; undoing it failed, the next run tries again");
    return CommitResult::RollbackFailed;
}

RecoveryResult recoverInterruptedUpdate(const QString& programDir, QString* error) {
    return recoverInterruptedUpdate(UpdateFolders::ofProgramDir(programDir), error);
}

RecoveryResult recoverInterruptedUpdate(const UpdateFolders& folders, QString* error) {
    RecoveryResult result = RecoveryResult::Clean;
    const QString journalFile = updateJournalFile(folders);
    // A journal here means a commit stopped between writing it and deleting it.
    if (pathExists(journalFile)) {
        if (isSymbolicLink(journalFile)) {
            *error = linkRefusal(journalFile);
            return RecoveryResult::LinkRefused;
        }
        const std::optional<Journal> journal = readJournal(journalFile, folders);
        // Links are checked before rollBack moves anything out of the staging folders by name.
        if (journal)
            for (const QString& top : journal->stagingNames.keys()) {
                const QString link =
                    linkInStagingFolder(folderOf(folders, top, journal->stagingNames.value(top)));
                if (!link.isEmpty()) {
                    *error = linkRefusal(link);
                    return RecoveryResult::LinkRefused;
                }
            }
        // An unreadable journal is not deleted, so each later run stops here until it is removed.
        if (!journal || !rollBack(folders, *journal)) {
            *error =
                QStringLiteral("an interrupted update could not be undone (%1)").arg(journalFile);
            return RecoveryResult::Unrecoverable;
        }
        qCInfo(lcUpdater) << "undid an interrupted update recorded in" << journalFile;
        result = RecoveryResult::RolledBack;
    }
    QStringList leftovers;
    // By now no journal needs a staging folder, so each folder with the prefix is a leftover, for
    // instance from a run that stopped before its commit.
    for (const QString& folder : {folders.data, folders.setting}) {
        if (folder.isEmpty())
            continue;
        const QDir parent(folder);
        // Files and System too: a link to a file or to nothing is listed only with those.
        const QStringList names =
            parent.entryList({kStagingPrefix + u'*'}, QDir::Dirs | QDir::Files | QDir::System |
                                                          QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            const QString leftover = parent.filePath(name);
            const QString link = linkInStagingFolder(leftover);
            if (!link.isEmpty()) {
                *error = linkRefusal(link);
                return RecoveryResult::LinkRefused;
            }
            // Entries that are not folders are listed only so that links among them are caught;
            // they are not removed.
            if (QFileInfo(leftover).isDir())
                leftovers << leftover;
        }
    }
    for (const QString& leftover : std::as_const(leftovers))
        removeStagingFolder(leftover);
    return result;
}

} // namespace tamso
