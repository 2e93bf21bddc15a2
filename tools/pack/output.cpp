#include "output.h"

#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

namespace tamso {

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write \"" + fileName.toStdString() +
                                 "\": " + file.errorString().toStdString());
}

void WriteStdout(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write to standard output");
}

} // namespace tamso
