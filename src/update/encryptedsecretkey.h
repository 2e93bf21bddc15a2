#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tamso {

// A secret key file encrypted with a passphrase: the key is sealed with libsodium's
// crypto_secretbox (XSalsa20-Poly1305) under a key derived from the passphrase by crypto_pwhash
// (Argon2id) with the file's salt and cost. The text is five lines:
//
//   tamsolet secret key v1
//   argon2id13 <opslimit> <memlimit>
//   <salt, base64 of 16 bytes>
//   <nonce, base64 of 24 bytes>
//   <sealed key, base64 of 80 bytes>
struct EncryptedSecretKey {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    QByteArray salt;
    QByteArray nonce;
    QByteArray sealed;

    bool operator==(const EncryptedSecretKey&) const = default;
};

inline constexpr char kEncryptedSecretKeyHeader[] = "tamsolet secret key v1";
// Longest encrypted key text a reader takes.
inline constexpr qsizetype kMaxEncryptedSecretKeySize = 1024;

// The fields of an encrypted key text, checked for form and for a cost within libsodium's
// interactive to sensitive range; std::nullopt for anything else. Decrypts nothing.
std::optional<EncryptedSecretKey> parseEncryptedSecretKey(QByteArrayView text);
QByteArray encryptedSecretKeyText(const EncryptedSecretKey& key);

// Seals a kSecretKeySize-byte secret key under passphrase with a fresh salt and nonce, at
// libsodium's interactive cost (the derivation takes a fraction of a second and 64 MiB).
EncryptedSecretKey encryptSecretKey(const QByteArray& secretKey, QByteArrayView passphrase);

// The secret key, or std::nullopt when the passphrase is wrong or the sealed bytes were changed
// (the two cannot be told apart), or the key inside is not a valid secret key.
std::optional<QByteArray> decryptSecretKey(const EncryptedSecretKey& key,
                                           QByteArrayView passphrase);

} // namespace tamso
