#include "update/programfiles.h"

#include "platform/platformlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamso {

namespace {

void removeLeftover(const QString& fileName) {
    QFile file(fileName);
    if (file.exists() && !file.remove())
        qCWarning(lcPlatform) << "cannot delete the replaced program file" << fileName << ":"
                              << file.errorString();
}

bool moveFile(const QString& from, const QString& to) {
    QFile file(from);
    if (file.rename(to))
        return true;
    qCWarning(lcPlatform) << "cannot move" << from << "to" << to << ":" << file.errorString();
    return false;
}

// Finishes or undoes a replacement of target that was cut short, then deletes its aside copies.
void settleReplacement(const QString& target, Qt::CaseSensitivity sensitivity) {
    const QFileInfo targetInfo(target);
    const QDir dir = targetInfo.absoluteDir();
    const QString incoming = incomingFileFor(target);
    const QFileInfo incomingInfo(incoming);
    if (incomingInfo.isFile() || incomingInfo.isSymLink()) {
        // The new file is complete once it has its name: it was written under another one first.
        // A link there was not made by an update and is never installed.
        if (!targetInfo.exists() && !incomingInfo.isSymLink()) {
            if (moveFile(incoming, target))
                qCInfo(lcPlatform) << "finished replacing" << target;
        } else {
            removeLeftover(incoming);
        }
    }
    QFileInfoList asides;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time);
    for (const QFileInfo& entry : entries)
        if (isAsideNameOf(entry.fileName(), targetInfo.fileName(), sensitivity))
            asides.append(entry);
    if (!QFileInfo::exists(target) && !asides.isEmpty()) {
        // Moved aside, and neither the new file nor the old one moved back in: the old one.
        if (moveFile(asides.front().filePath(), target)) {
            qCWarning(lcPlatform) << "undid an unfinished replacement of" << target;
            asides.removeFirst();
        }
    }
    if (!QFileInfo::exists(target))
        return; // keep every copy there is
    for (const QFileInfo& aside : std::as_const(asides))
        removeLeftover(aside.filePath());
}

} // namespace

QString incomingFileFor(const QString& target) {
    return withExtension(target, QStringLiteral("new"));
}

bool isAsideNameOf(const QString& name, const QString& target, Qt::CaseSensitivity sensitivity) {
    const QString fileName = QFileInfo(target).fileName();
    const QString plain = withExtension(fileName, QStringLiteral("tmp"));
    if (name.compare(plain, sensitivity) == 0)
        return true;
    // "tamsolet." + six letters or digits + ".tmp"
    const QString stem = plain.chopped(3);
    constexpr qsizetype kUniqueLength = 6;
    if (name.size() != plain.size() + kUniqueLength + 1 || !name.startsWith(stem, sensitivity) ||
        !name.endsWith(QStringLiteral(".tmp"), sensitivity))
        return false;
    for (QChar c : name.mid(stem.size(), kUniqueLength))
        if (!c.isLetterOrNumber() || c.unicode() > 0x7f)
            return false;
    return true;
}

QString updaterWindowTitle() {
    return QStringLiteral("更新");
}

QString clientUpdatePath() {
    return QStringLiteral("Setting/tamso.upd");
}

QString clientFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("tamsolet.exe");
#else
    return QStringLiteral("tamsolet");
#endif
}

QString updaterFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("Download.exe");
#else
    return QStringLiteral("Download");
#endif
}

QString withExtension(const QString& fileName, const QString& extension) {
    const qsizetype nameStart = fileName.lastIndexOf(u'/') + 1;
    qsizetype dot = fileName.lastIndexOf(u'.');
    // A dot that starts the name (".profile") or sits in a folder name is no extension.
    if (dot <= nameStart)
        dot = fileName.size();
    return fileName.left(dot) + u'.' + extension;
}

QString defaultUpdateFileFor(const QString& target) {
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral("Setting/") +
                               withExtension(info.fileName(), QStringLiteral("upd")));
}

QString signatureFileFor(const QString& updateFile) {
    return updateFile + QStringLiteral(".sig");
}

void removeReplacementLeftovers(const QString& programFile) {
    if (programFile.isEmpty())
        return;
    const QFileInfo program(programFile);
    settleReplacement(program.absoluteFilePath(), Qt::CaseSensitive);
    settleReplacement(program.absoluteDir().filePath(updaterFileName()), Qt::CaseInsensitive);
}

} // namespace tamso
