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

} // namespace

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
    const QDir dir = program.absoluteDir();
    removeLeftover(dir.filePath(withExtension(program.fileName(), QStringLiteral("tmp"))));
    const QString updaterLeftover = withExtension(updaterFileName(), QStringLiteral("tmp"));
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries)
        if (name.compare(updaterLeftover, Qt::CaseInsensitive) == 0)
            removeLeftover(dir.filePath(name));
}

} // namespace tamso
