#pragma once

#include "update/sha256.h"

#include <QIODevice>

namespace tamso {

// A write-only device in front of another that counts and hashes what passes through and
// refuses every write that would go beyond maxSize bytes, so a server cannot send more than the
// manifest promised.
class CheckedSink : public QIODevice {
public:
    CheckedSink(QIODevice& target, qint64 maxSize, QObject* parent = nullptr);

    qint64 written() const { return m_written; }
    bool overflowed() const { return m_overflowed; }
    // The SHA-256 of everything written; call once, at the end.
    QByteArray digest() { return m_hash.result(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    QIODevice& m_target;
    qint64 m_maxSize;
    qint64 m_written = 0;
    bool m_overflowed = false;
    Sha256 m_hash;
};

} // namespace tamso
