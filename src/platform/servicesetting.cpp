/*
 * Reads and writes the user's chosen service base address, kept as one line in a file under the
 * working folder's Setting folder. parseServiceSetting takes the first line of the bytes, trims
 * it, and keeps it only when parseServiceBase accepts it. readServiceSetting feeds it the file's
 * bytes and turns a missing, unreadable or unacceptable file into no address, logging the last
 * two. writeServiceSetting creates the folder, then replaces the file atomically with the address
 * and a newline.
 */
#include "platform/servicesetting.h"

#include "data/atomicfile.h"
#include "data/fileerror.h"
#include "data/wholefile.h"
#include "platform/platformlog.h"
#include "platform/serviceaddress.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace tamso {

namespace {
// An address is short; anything larger is not this file.
constexpr qsizetype kMaxServiceSettingSize = 4096;
} // namespace

QString serviceSettingFile(const QString& workFolder) {
    return QDir(workFolder).filePath(QStringLiteral("Setting/service.url"));
}

std::optional<QString> parseServiceSetting(const QByteArray& bytes) {
    if (bytes.size() > kMaxServiceSettingSize)
        return std::nullopt;
    // Without a newline the whole input is the line; anything after the first newline is ignored.
    const qsizetype end = bytes.indexOf('\n');
    const QString line = QString::fromUtf8(end < 0 ? bytes : bytes.left(end)).trimmed();
    if (line.isEmpty() || !parseServiceBase(line))
        return std::nullopt;
    return line;
}

std::optional<QString> readServiceSetting(const QString& workFolder) {
    const QString fileName = serviceSettingFile(workFolder);
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    try {
        const std::optional<QString> address =
            parseServiceSetting(readWholeFile(fileName, kMaxServiceSettingSize));
        if (!address)
            qCWarning(lcPlatform) << fileName << "holds no service address; not used";
        return address;
    } catch (const std::exception& error) {
        qCWarning(lcPlatform) << "service address not read:" << error.what();
        return std::nullopt;
    }
}

void writeServiceSetting(const QString& workFolder, const QString& address) {
    const QString fileName = serviceSettingFile(workFolder);
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        throw FileWriteError(fileName, QStringLiteral("folder cannot be created"),
                             QStringLiteral("无法创建所在的文件夹"));
    writeFileAtomically(fileName, address.toUtf8() + '\n');
}

} // namespace tamso
