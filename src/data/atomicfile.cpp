#include "data/atomicfile.h"

#include <QSaveFile>

#include <cerrno>

namespace tamso {

void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(*permissions)) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteError(fileName, file, errno);
}

} // namespace tamso
