#include "data/wholefile.h"

#include "data/fileerror.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace tamso {

QByteArray readWholeFile(const QString& fileName, qsizetype limit) {
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileName, file, errno);
    if (!file.isSequential() && file.size() > limit)
        throw FileTooLargeError(fileName, limit);
    // In pieces, up to one byte past the limit: a device may have no size of its own, and a file
    // may grow while it is read.
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray bytes;
    bytes.reserve(std::min(file.isSequential() ? kPiece : file.size(), limit + 1));
    while (bytes.size() <= limit) {
        const qsizetype before = bytes.size();
        const qsizetype wanted = std::min(kPiece, limit + 1 - before);
        bytes.resize(before + wanted);
        errno = 0;
        const qint64 got = file.read(bytes.data() + before, wanted);
        if (got < 0)
            throw FileError(fileName, file, errno);
        bytes.resize(before + got);
        if (got == 0)
            break;
    }
    if (bytes.size() > limit)
        throw FileTooLargeError(fileName, limit);
    return bytes;
}

} // namespace tamso
