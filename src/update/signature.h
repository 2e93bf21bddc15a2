#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tamso {

class TrustedKeys;

// Ed25519 detached signatures (libsodium). Keys and signatures are stored as one line of
// standard base64 text followed by a newline.
inline constexpr qsizetype kPublicKeySize = 32;
inline constexpr qsizetype kSecretKeySize = 64; // libsodium's form: seed then public key
inline constexpr qsizetype kSignatureSize = 64;

// Longest text a key or signature file may hold (the texts are under 100 bytes).
inline constexpr qsizetype kMaxKeyTextSize = 1024;

// The bytes of a key or signature text: canonical standard base64 of exactly size bytes,
// surrounding white space (the trailing newline) allowed. std::nullopt for anything else.
std::optional<QByteArray> decodeKeyText(QByteArrayView text, qsizetype size);
std::optional<QByteArray> parsePublicKey(QByteArrayView text);
std::optional<QByteArray> parseSignature(QByteArrayView text);
// Also checks that the public half stored in the secret key belongs to its seed.
std::optional<QByteArray> parseSecretKey(QByteArrayView text);
// The stored text form of a key or signature: base64 and a newline.
QByteArray encodeKeyText(const QByteArray& bytes);

struct SigningKeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};

// A fresh key pair from the system's random source.
SigningKeyPair generateSigningKeyPair();
// The public key that belongs to a kSecretKeySize-byte secret key.
QByteArray publicKeyOf(const QByteArray& secretKey);
// The kSignatureSize-byte signature of message. Throws std::invalid_argument for a secret key of
// the wrong size.
QByteArray signDetached(QByteArrayView message, const QByteArray& secretKey);

// True when signature is a valid signature of exactly these bytes by one of the keys.
bool verifyDetached(QByteArrayView message, const QByteArray& signature, const TrustedKeys& keys);

} // namespace tamso
