/*
 * Lists a folder's .mem and .dat files and records the size, status-change time and file id of
 * each, so that two stamps compare equal only when the same files are in place.
 */
#include "data/datafolderstamp.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace tamso {

namespace {

// The inode comes from stat() on Unix systems only; when stat fails, and on other systems, the id
// is 0.
quint64 fileIdOf(const QFileInfo& info) {
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &status) == 0)
        return quint64(status.st_ino);
#else
    Q_UNUSED(info);
#endif
    return 0;
}

} // namespace

DataFolderStamp stampDataFolder(const QString& dataDir) {
    DataFolderStamp stamp;
    const QDir dir(dataDir);
    // The sorting ignores case and hidden files are included; a missing folder gives no entries,
    // so the stamp is empty.
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.mem"), QStringLiteral("*.dat")},
                          QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        DataFolderStamp::File file;
        file.name = info.fileName();
        file.size = info.size();
        // The metadata change time is used here, not the modification time.
        file.changedMs = info.metadataChangeTime().toMSecsSinceEpoch();
        file.id = fileIdOf(info);
        stamp.files.append(file);
    }
    return stamp;
}

} // namespace tamso
