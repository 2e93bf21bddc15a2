#pragma once

#include "../platform/filefixtures.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringView>

#include <zlib.h>

#include <stdexcept>

namespace tamso::test {

// The scrambling key the data tests write and read their files with.
inline const QString kKey = QStringLiteral("0123456789abcdef");

// zlib stream of content, made with zlib itself rather than the code under test.
inline QByteArray zlibCompress(const QByteArray& content, int level = Z_BEST_COMPRESSION) {
    uLongf length = compressBound(static_cast<uLong>(content.size()));
    QByteArray packed(static_cast<qsizetype>(length), '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                  reinterpret_cast<const Bytef*>(content.constData()),
                  static_cast<uLong>(content.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    packed.resize(static_cast<qsizetype>(length));
    return packed;
}

// The key stream written out plainly: the word of group g XORed with key character g mod L.
inline QByteArray keyStream(QByteArray bytes, QStringView key) {
    for (qsizetype g = 0; 4 * g < bytes.size(); ++g) {
        const quint32 code = key[g % key.size()].unicode();
        for (qsizetype b = 0; b < 4 && 4 * g + b < bytes.size(); ++b)
            bytes[4 * g + b] = static_cast<char>(static_cast<quint8>(bytes[4 * g + b]) ^
                                                 static_cast<quint8>(code >> (8 * b)));
    }
    return bytes;
}

// Bytes that zlib cannot shrink, so a cut in the stream falls inside the content.
inline QByteArray noise(qsizetype size, quint32 seed = 12345) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 24);
    }
    return bytes;
}

} // namespace tamso::test
