#pragma once

#include "data/fileerror.h"
#include "data/readlimits.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tamso {

// Scrambled data files: content compressed as a zlib stream, then XORed with a key stream
// (groups of four bytes, one key character per group). The transformation is its own inverse.

// Applies the key-stream transformation in place. An empty key leaves the bytes unchanged.
void unscrambleStream(QByteArray& bytes, QStringView key);

// Inflates the zlib stream at the start of source and appends the result to destination.
// Returns false when the inflater reports an error or the result would pass kMaxInflatedSize
// (destination keeps what was inflated before); data that end before the stream does count as
// success. Bytes after the stream are ignored.
bool inflateStream(const QByteArray& source, QByteArray& destination);

// How an inflation ended: ok (data cut short included), or the reason it stopped.
struct InflateResult {
    bool ok = true;
    QString reason;
};

// inflateStream that also tells why it stopped, for readers that log it. An inflation that would
// pass limit bytes (rounded down to whole 16384-byte blocks) fails there like damaged data.
InflateResult inflateData(const QByteArray& source, QByteArray& destination,
                          qsizetype limit = kMaxInflatedSize);

// Fills destination from the file: unscrambled with key (skipped when empty), inflated when
// inflate is set (appended; inflation errors are logged, not raised), otherwise the file's bytes
// replace destination. A missing file leaves destination as it was. Throws FileError, leaving
// destination as it was, when the file exists but cannot be read, and FileTooLargeError (a
// FileError) when it is larger than kMaxDataFileSize.
void loadDataFile(QByteArray& destination, const QString& fileName, bool inflate, QStringView key);

// Writer side: zlib-compresses content (unless !compress), then scrambles with key (unless empty).
QByteArray packDataFile(const QByteArray& content, QStringView key, bool compress);

} // namespace tamso
