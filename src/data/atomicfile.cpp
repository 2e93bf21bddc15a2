#include "data/atomicfile.h"

#include <QSaveFile>

namespace tamso {

void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || (permissions && !file.setPermissions(*permissions)) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteError(fileName, file.errorString());
}

} // namespace tamso
