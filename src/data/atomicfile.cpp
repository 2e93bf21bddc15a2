#include "data/atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>

namespace tamso {

void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(*permissions)) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        const int errorNumber = errno;
        // Asked after the failure: the unfinished temporary file is gone by then.
        const QStorageInfo storage(QFileInfo(fileName).absolutePath());
        const QString reason =
            writeFailureReason(file.errorString(), file.error() == QFileDevice::ResourceError,
                               storage.isValid() ? storage.bytesAvailable() : -1, bytes.size());
        // The system's error number says why; without one, a full disk shows in the room left.
        const bool full = errorNumber == 0 && reason != file.errorString();
        throw FileWriteError(fileName, reason,
                             full ? QStringLiteral("磁盘空间不足")
                                  : fileDeviceErrorText(file, errorNumber));
    }
}

} // namespace tamso
