/*
 * Computes SHA-256 using libsodium's streaming state, kept behind a pointer so sodium.h stays out
 * of the header. A caller creates a Sha256, calls addData any number of times, then calls result.
 * sha256 applies this to one buffer, and fileSha256 applies it to a file read in 64 KiB pieces.
 * digestHex turns a digest into hex text.
 */
#include "update/sha256.h"

#include "platform/platformlog.h"
#include "update/sodiumruntime.h"

#include <QFile>

#include <sodium.h>

namespace tamso {

struct Sha256::State {
    crypto_hash_sha256_state state;
};

Sha256::Sha256()
    : m_state(std::make_unique<State>()) {
    requireSodium();
    crypto_hash_sha256_init(&m_state->state);
}

Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes) {
    crypto_hash_sha256_update(&m_state->state, reinterpret_cast<const unsigned char*>(bytes.data()),
                              static_cast<unsigned long long>(bytes.size()));
}

QByteArray Sha256::result() {
    QByteArray digest(kDigestSize, '\0');
    crypto_hash_sha256_final(&m_state->state, reinterpret_cast<unsigned char*>(digest.data()));
    // Reinitialising after final lets the object hash a new stream; without it, a later addData
    // would update a finished state.
    crypto_hash_sha256_init(&m_state->state);
    return digest;
}

QByteArray sha256(QByteArrayView bytes) {
    Sha256 hash;
    hash.addData(bytes);
    return hash.result();
}

std::optional<QByteArray> fileSha256(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPlatform) << "cannot hash" << fileName << ":" << file.errorString();
        return std::nullopt;
    }
    Sha256 hash;
    // A single 65536-byte buffer (1 << 16) is reused for every read, so memory use stays the same
    // whatever the file's size.
    QByteArray buffer(1 << 16, '\0');
    for (;;) {
        const qint64 count = file.read(buffer.data(), buffer.size());
        // read returns -1 on error and 0 at the end of the file; any positive count is hashed.
        if (count < 0) {
            qCWarning(lcPlatform) << "cannot hash" << fileName << ":" << file.errorString();
            return std::nullopt;
        }
        if (count == 0)
            break;
        // Only the first count bytes are valid: a 100000-byte file is read as 65536 bytes, then
        // 34464 bytes, then 0.
        hash.addData(QByteArrayView(buffer.constData(), count));
    }
    return hash.result();
}

QString digestHex(const QByteArray& digest) {
    // toHex writes two lowercase characters per byte, so a 32-byte digest gives the 64 characters
    // isDigestHex accepts.
    return QString::fromLatin1(digest.toHex());
}

} // namespace tamso
