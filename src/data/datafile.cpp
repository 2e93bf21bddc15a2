#include "data/datafile.h"
#include "data/wholefile.h"

#include "data/datalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace tamso {

namespace {

// The unit of inflation: the data are read as if zlib were asked for this many bytes per
// request, and a request in which zlib reports an error loses all it inflated.
constexpr qsizetype kInflateBlock = 16384;

static_assert(kMaxInflatedSize % kInflateBlock == 0);

// How many bytes a reader asking zlib for kInflateBlock bytes per request keeps of a stream on
// which zlib reports an error: those of every request before the failing one. zlib goes on
// decoding after it has filled a request's block, so the request whose last byte ends a block
// exactly can still be the one that fails. A request that would pass limit fails as well.
qsizetype keptBeforeFailingRequest(const QByteArray& source, qsizetype limit) {
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
    stream.avail_in = static_cast<uInt>(source.size());
    if (inflateInit(&stream) != Z_OK)
        return 0;
    std::vector<Bytef> block(static_cast<std::size_t>(kInflateBlock));
    qsizetype kept = 0;
    for (;;) {
        stream.next_out = block.data();
        stream.avail_out = static_cast<uInt>(block.size());
        int status = Z_OK;
        while (status == Z_OK && stream.avail_out > 0)
            status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            break;
        const qsizetype got = kInflateBlock - static_cast<qsizetype>(stream.avail_out);
        if (kept + got > limit)
            break;
        kept += got;
        if (got == 0 || status != Z_OK)
            break;
    }
    inflateEnd(&stream);
    return kept;
}

} // namespace

void unscrambleStream(QByteArray& bytes, QStringView key) {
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

bool inflateStream(const QByteArray& source, QByteArray& destination) {
    return inflateData(source, destination).ok;
}

InflateResult inflateData(const QByteArray& source, QByteArray& destination, qsizetype limit) {
    limit = std::max<qsizetype>(0, limit) / kInflateBlock * kInflateBlock;
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
    stream.avail_in = static_cast<uInt>(source.size());
    if (inflateInit(&stream) != Z_OK)
        return {false, QStringLiteral("zlib cannot start an inflater")};

    // Output goes straight into destination, which grows geometrically, so there is no working
    // buffer and no copy per block. Asking zlib for one 16384-byte block per call would give the
    // same bytes but costs a quarter more time (zlib copies every call's output into its window).
    // The block rule shows only after an error: the stream is then inflated again block by block
    // to find where the failing request began. One byte of room past the limit tells a result of
    // exactly the limit from a longer one.
    const qsizetype start = destination.size();
    const qsizetype end = start + limit + 1;
    destination.reserve(std::min(start + std::max(source.size() * 4, kInflateBlock), end));
    InflateResult result;
    for (;;) {
        const qsizetype before = destination.size();
        if (destination.capacity() - before < kInflateBlock)
            destination.reserve(
                std::min(std::max(before + kInflateBlock, destination.capacity() * 2), end));
        const qsizetype room = std::min<qsizetype>(std::min(destination.capacity(), end) - before,
                                                   std::numeric_limits<uInt>::max());
        destination.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(destination.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = room - static_cast<qsizetype>(stream.avail_out);
        destination.resize(before + produced);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            destination.resize(start + std::min(destination.size() - start,
                                                keptBeforeFailingRequest(source, limit)));
            result = {false,
                      QString::fromLatin1(stream.msg != nullptr ? stream.msg : zError(status))};
            break;
        }
        if (destination.size() - start > limit) {
            destination.resize(start + keptBeforeFailingRequest(source, limit));
            result = {false, QStringLiteral("inflates to more than %1 bytes").arg(limit)};
            break;
        }
        // The end of the stream, or the source used up: data cut short are no error.
        if (status == Z_STREAM_END || produced == 0 || stream.avail_out > 0)
            break;
    }
    inflateEnd(&stream);
    return result;
}

void loadDataFile(QByteArray& destination, const QString& fileName, bool inflate, QStringView key) {
    if (!QFileInfo::exists(fileName))
        return;
    // A file beyond the read limit is one that cannot be read: its error goes to the caller.
    QByteArray stored = readWholeFile(fileName);
    unscrambleStream(stored, key);
    if (!inflate) {
        destination = std::move(stored);
        return;
    }
    const qsizetype before = destination.size();
    const InflateResult result = inflateData(stored, destination);
    if (!result.ok)
        qCWarning(lcData).noquote()
            << QStringLiteral("data file \"%1\" is damaged or has another key (%2): %3 bytes kept")
                   .arg(QDir::toNativeSeparators(fileName), result.reason)
                   .arg(destination.size() - before);
}

QByteArray packDataFile(const QByteArray& content, QStringView key, bool compress) {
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
    unscrambleStream(packed, key);
    return packed;
}

} // namespace tamso
