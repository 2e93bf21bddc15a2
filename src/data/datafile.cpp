#include "data/datafile.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tamso {

namespace {

constexpr qsizetype kInflateBlock = 16384;

// Makes room for one more block at the end of destination without copying per block.
void growForBlock(QByteArray& destination) {
    const qsizetype needed = destination.size() + kInflateBlock;
    if (needed > destination.capacity())
        destination.reserve(std::max(needed, destination.capacity() * 2));
}

} // namespace

void UnscrambleStream(QByteArray& bytes, QStringView key) {
    if (key.isEmpty() || bytes.isEmpty())
        return;
    const qsizetype keyLength = key.size();
    char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype keyIndex = 0;
    // Each group of four bytes is a little-endian word XORed with one 16-bit key code unit, so
    // only the group's first two bytes change; a short last group is handled on what is there.
    for (qsizetype pos = 0; pos < size; pos += 4) {
        const char16_t code = key[keyIndex].unicode();
        data[pos] = static_cast<char>(static_cast<unsigned char>(data[pos]) ^ (code & 0xFF));
        if (pos + 1 < size)
            data[pos + 1] =
                static_cast<char>(static_cast<unsigned char>(data[pos + 1]) ^ (code >> 8));
        if (++keyIndex == keyLength)
            keyIndex = 0;
    }
}

bool InflateStream(const QByteArray& source, QByteArray& destination) {
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
    stream.avail_in = static_cast<uInt>(source.size());
    if (inflateInit(&stream) != Z_OK)
        return false;
    // A first guess at the output size saves most of the regrowing.
    destination.reserve(destination.size() + std::max(source.size() * 4, kInflateBlock));

    bool ok = true;
    // Each request asks for up to one block of output, written straight into destination. A
    // request that fails adds nothing (the blocks before it stay); one that yields no bytes ends
    // the work, which is how data cut short end without an error.
    for (;;) {
        const qsizetype before = destination.size();
        growForBlock(destination);
        destination.resize(before + kInflateBlock);
        stream.next_out = reinterpret_cast<Bytef*>(destination.data() + before);
        stream.avail_out = static_cast<uInt>(kInflateBlock);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            destination.resize(before);
            ok = false;
            break;
        }
        const qsizetype produced = kInflateBlock - static_cast<qsizetype>(stream.avail_out);
        destination.resize(before + produced);
        if (status == Z_STREAM_END || produced == 0)
            break;
    }
    inflateEnd(&stream);
    return ok;
}

QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(fileName, file.errorString());
    return bytes;
}

void LoadDataFile(QByteArray& destination, const QString& fileName, bool inflate, QStringView key) {
    if (!QFileInfo::exists(fileName))
        return;
    if (inflate) {
        QByteArray stored = ReadWholeFile(fileName);
        UnscrambleStream(stored, key);
        InflateStream(stored, destination);
    } else {
        destination = ReadWholeFile(fileName);
        UnscrambleStream(destination, key);
    }
}

QByteArray PackDataFile(const QByteArray& content, QStringView key, bool compress) {
    QByteArray packed;
    if (compress) {
        uLongf length = compressBound(static_cast<uLong>(content.size()));
        packed.resize(static_cast<qsizetype>(length));
        const int status = compress2(reinterpret_cast<Bytef*>(packed.data()), &length,
                                     reinterpret_cast<const Bytef*>(content.constData()),
                                     static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION);
        if (status != Z_OK)
            throw std::runtime_error("zlib compression failed");
        packed.resize(static_cast<qsizetype>(length));
    } else {
        packed = content;
    }
    UnscrambleStream(packed, key);
    return packed;
}

} // namespace tamso
