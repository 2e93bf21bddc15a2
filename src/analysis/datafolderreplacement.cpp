#include "analysis/datafolderreplacement.h"

#include "analysis/analysislog.h"

#include "update/localfiles.h"
#include "update/updatetransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <future>
#include <vector>

namespace tamso {

namespace {

// Earlier versions staged their files in ".analysis-XXXXXX" folders without a journal; what such a
// folder holds can only be a run's unfinished output.
void removeOldStagingFolders(const QString& dataFolder) {
    static const QRegularExpression pattern(QStringLiteral("^\\.analysis-[A-Za-z0-9]+$"));
    const QDir folder(dataFolder);
    for (const QString& name :
         folder.entryList({QStringLiteral(".analysis-*")}, QDir::Dirs | QDir::Hidden)) {
        const QString path = folder.filePath(name);
        if (!pattern.match(name).hasMatch() || isSymbolicLink(path))
            continue;
        if (QDir(path).removeRecursively())
            qCInfo(lcAnalysis) << "removed the unfinished output" << path;
        else
            qCWarning(lcAnalysis) << "cannot remove the unfinished output" << path;
    }
}

QString describe(const QString& folder) {
    return u'"' + QDir::toNativeSeparators(folder) + u'"';
}

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

} // namespace

DataFolderReplacement::DataFolderReplacement(const QString& dataFolder)
    : m_folder(dataFolder)
    , m_created(!QFileInfo::exists(dataFolder))
    , m_lock(updateLockFile(UpdateFolders::ofDataFolder(dataFolder))) {
    if (m_created && !QDir().mkpath(m_folder))
        fail(QStringLiteral("cannot create the folder %1").arg(describe(m_folder)));
    if (!QFileInfo(m_folder).isDir())
        fail(QStringLiteral("%1 is not a folder").arg(describe(m_folder)));
    // Only a lock whose process is gone is stale: a run may well take longer than any fixed time.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        if (m_created)
            QDir().rmdir(m_folder);
        if (m_lock.error() == QLockFile::LockFailedError)
            throw DataFolderBusyError(
                QStringLiteral("%1 is being replaced by another run (an analysis, a demo or the "
                               "updater); try again when it has finished")
                    .arg(describe(m_folder))
                    .toStdString());
        fail(QStringLiteral("cannot lock the folder %1").arg(describe(m_folder)));
    }
    const UpdateFolders folders = UpdateFolders::ofDataFolder(m_folder);
    QString error;
    switch (recoverInterruptedUpdate(folders, &error)) {
    case RecoveryResult::Clean:
        break;
    case RecoveryResult::RolledBack:
        qCInfo(lcAnalysis) << "put back the files of an interrupted run in" << m_folder;
        break;
    case RecoveryResult::Unrecoverable:
    case RecoveryResult::LinkRefused:
        fail(error);
    }
    removeOldStagingFolders(m_folder);
    m_transaction = std::make_unique<UpdateTransaction>(folders);
}

DataFolderReplacement::~DataFolderReplacement() {
    m_transaction.reset(); // removes the staging folder
    m_lock.unlock();
    if (m_created && !m_committed)
        QDir().rmdir(m_folder); // fails, as it should, when anything is left in it
}

QString DataFolderReplacement::stage(const QString& name) {
    const QString staged = m_transaction->stage(QStringLiteral("Data/") + name);
    if (staged.isEmpty())
        fail(QStringLiteral("cannot create a staging folder in %1").arg(describe(m_folder)));
    if (!m_staged.contains(staged))
        m_staged.append(staged);
    return staged;
}

void DataFolderReplacement::commit() {
    // Each flush mostly waits for the file system's journal; flushed at the same time, the files
    // share its commits instead of waiting for one each.
    std::vector<std::future<bool>> flushes;
    for (const QString& file : std::as_const(m_staged))
        flushes.push_back(std::async(std::launch::async, [file] { return syncFile(file); }));
    for (std::size_t i = 0; i < flushes.size(); ++i)
        if (!flushes[i].get())
            fail(QStringLiteral("cannot flush %1 to the disk")
                     .arg(describe(m_staged[static_cast<qsizetype>(i)])));
    QString error;
    if (m_transaction->commit(&error) != UpdateTransaction::CommitResult::Committed)
        fail(QStringLiteral("cannot replace the files of %1: %2").arg(describe(m_folder), error));
    m_committed = true;
}

void DataFolderReplacement::setAfterRenameHook(std::function<void()> hook) {
    m_transaction->setAfterRenameHook(std::move(hook));
}

} // namespace tamso
