/*
 * Wraps a target device so every write is counted, hashed and refused once it would pass maxSize;
 * written(), overflowed() and digest() report on what went through.
 */
#include "update/checkedsink.h"

namespace tamso {

CheckedSink::CheckedSink(QIODevice& target, qint64 maxSize, QObject* parent)
    : QIODevice(parent)
    , m_target(target)
    , m_maxSize(maxSize) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 CheckedSink::readData(char*, qint64) {
    return -1;
}

qint64 CheckedSink::writeData(const char* data, qint64 size) {
    // Subtracting instead of adding cannot overflow: with maxSize 100 and 90 written, a 20-byte
    // write is refused because 20 > 10.
    if (size > m_maxSize - m_written) {
        m_overflowed = true;
        setErrorString(QStringLiteral("more bytes than expected"));
        return -1;
    }
    const qint64 done = m_target.write(data, size);
    if (done != size) {
        setErrorString(m_target.errorString());
        return -1;
    }
    m_hash.addData(QByteArrayView(data, size));
    m_written += size;
    return size;
}

} // namespace tamso
