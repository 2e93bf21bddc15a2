#include "update/appliedversion.h"

#include "data/atomicfile.h"

#include "update/updaterlog.h"

#include <QDir>
#include <QFile>

namespace tamso {

QString appliedVersionFile(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Setting/update.version"));
}

std::optional<qint64> readAppliedVersion(const QString& programDir) {
    const QString fileName = appliedVersionFile(programDir);
    QFile file(fileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUpdater) << "cannot read" << fileName << ":" << file.errorString();
        return std::nullopt;
    }
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const qint64 version = text.toLongLong(&ok);
    if (!ok || version < 0) {
        qCWarning(lcUpdater) << fileName << "does not hold a version number";
        return std::nullopt;
    }
    return version;
}

bool writeAppliedVersion(const QString& programDir, qint64 version) {
    const QString fileName = appliedVersionFile(programDir);
    QDir().mkpath(QDir(programDir).filePath(QStringLiteral("Setting")));
    try {
        writeFileAtomically(fileName, QByteArray::number(version) + '\n');
        return true;
    } catch (const std::exception& failure) {
        qCWarning(lcUpdater) << "cannot write" << fileName << ":" << failure.what();
        return false;
    }
}

} // namespace tamso
