#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace tamso {

// SHA-256 over data given in pieces, for files too big to hold in memory at once.
class Sha256 {
public:
    static constexpr int kDigestSize = 32;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added; the object starts over afterwards.
    QByteArray result();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The 32-byte digest of bytes.
QByteArray sha256(QByteArrayView bytes);

// The 32-byte digest of a file's content, read in pieces; std::nullopt (logged) when the file
// cannot be opened or read.
std::optional<QByteArray> fileSha256(const QString& fileName);

// Lowercase hexadecimal text of a digest, the form the update channel names files by.
QString digestHex(const QByteArray& digest);

} // namespace tamso
