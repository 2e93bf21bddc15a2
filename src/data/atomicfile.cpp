#include "data/atomicfile.h"

#include <QSaveFile>

namespace tamso {

void writeFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileWriteError(fileName, file.errorString());
}

} // namespace tamso
