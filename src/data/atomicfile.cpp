/*
 * Writes a whole byte array through QSaveFile and turns any failure into a FileWriteError, with a
 * reason that mentions a full disk when that applies.
 */
#include "data/atomicfile.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace tamso {

void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(fileName);
    // The steps short-circuit: a short write counts as a failure, and a failed step means commit
    // is never reached.
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(*permissions)) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        // Asked after the failure: the unfinished temporary file is gone by then.
        const QStorageInfo storage(QFileInfo(fileName).absolutePath());
        throw FileWriteError(
            fileName,
            writeFailureReason(file.errorString(), file.error() == QFileDevice::ResourceError,
                               storage.isValid() ? storage.bytesAvailable() : -1, bytes.size()));
    }
}

} // namespace tamso
