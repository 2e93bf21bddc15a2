/*
 * Turns a 64-byte secret key into the five-line passphrase-protected text and back.
 * encryptSecretKey seals the key under an Argon2id-derived key with a fresh random salt and nonce,
 * and encryptedSecretKeyText writes it out. parseEncryptedSecretKey checks the text's form and
 * cost, and decryptSecretKey derives the same key from the stored salt and cost and opens the box.
 * Both directions share derivedKey and wipe, so the derived key is wiped as soon as the box is
 * sealed or opened.
 */
#include "update/encryptedsecretkey.h"

#include "update/signature.h"
#include "update/sodiumruntime.h"

#include <QList>

#include <sodium.h>

#include <stdexcept>

namespace tamso {

namespace {

// The only algorithm token the cost line may carry; it matches crypto_pwhash_ALG_ARGON2ID13, the
// one derivedKey uses.
constexpr char kAlgorithm[] = "argon2id13";

// The secretbox key derived from passphrase, or an empty array when libsodium refuses (out of
// memory).
QByteArray derivedKey(QByteArrayView passphrase, const EncryptedSecretKey& key) {
    // Sized crypto_secretbox_KEYBYTES, so the result keys crypto_secretbox directly.
    QByteArray derived(crypto_secretbox_KEYBYTES, '\0');
    if (crypto_pwhash(bytesOf(derived), static_cast<unsigned long long>(derived.size()),
                      passphrase.data(), static_cast<unsigned long long>(passphrase.size()),
                      bytesOf(key.salt), key.opsLimit, key.memLimit,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return derived;
}

void wipe(QByteArray& bytes) {
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

// Round-tripping through QByteArray::number refuses "+3", "03" and blanks, so each cost has one
// spelling and a parsed file writes back the same bytes.
std::optional<unsigned long long> numberOf(const QByteArray& text) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // Digits only, no sign or leading zero: one number has one text.
    if (!ok || QByteArray::number(value) != text)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<EncryptedSecretKey> parseEncryptedSecretKey(QByteArrayView text) {
    // The size bound is checked before any splitting; the final newline is required and then
    // dropped, so a text with trailing blank lines yields more than five lines and is refused.
    if (text.size() > kMaxEncryptedSecretKeySize || !text.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = text.chopped(1).toByteArray().split('\n');
    if (lines.size() != 5 || lines[0] != kEncryptedSecretKeyHeader)
        return std::nullopt;
    const QList<QByteArray> cost = lines[1].split(' ');
    if (cost.size() != 3 || cost[0] != kAlgorithm)
        return std::nullopt;
    const std::optional<unsigned long long> ops = numberOf(cost[1]);
    const std::optional<unsigned long long> mem = numberOf(cost[2]);
    // Both bounds are checked before Argon2id ever runs with these numbers, so a file cannot make
    // decryption spend more than the sensitive cost.
    if (!ops || !mem || *ops < crypto_pwhash_OPSLIMIT_INTERACTIVE ||
        *ops > crypto_pwhash_OPSLIMIT_SENSITIVE || *mem < crypto_pwhash_MEMLIMIT_INTERACTIVE ||
        *mem > crypto_pwhash_MEMLIMIT_SENSITIVE)
        return std::nullopt;
    // Lines with leading or trailing whitespace, such as a stray carriage return, are refused
    // before decoding.
    for (qsizetype i = 2; i < 5; ++i)
        if (lines[i].trimmed() != lines[i])
            return std::nullopt;
    const std::optional<QByteArray> salt = decodeKeyText(lines[2], crypto_pwhash_SALTBYTES);
    const std::optional<QByteArray> nonce = decodeKeyText(lines[3], crypto_secretbox_NONCEBYTES);
    const std::optional<QByteArray> sealed =
        decodeKeyText(lines[4], kSecretKeySize + crypto_secretbox_MACBYTES);
    if (!salt || !nonce || !sealed)
        return std::nullopt;
    return EncryptedSecretKey{*ops, std::size_t(*mem), *salt, *nonce, *sealed};
}

QByteArray encryptedSecretKeyText(const EncryptedSecretKey& key) {
    // Writes exactly the form parseEncryptedSecretKey accepts, provided salt, nonce and sealed
    // have their fixed sizes.
    return QByteArray(kEncryptedSecretKeyHeader) + '\n' + kAlgorithm + ' ' +
           QByteArray::number(key.opsLimit) + ' ' + QByteArray::number(qulonglong(key.memLimit)) +
           '\n' + key.salt.toBase64() + '\n' + key.nonce.toBase64() + '\n' + key.sealed.toBase64() +
           '\n';
}

EncryptedSecretKey encryptSecretKey(const QByteArray& secretKey, QByteArrayView passphrase) {
    if (secretKey.size() != kSecretKeySize)
        throw std::invalid_argument("an Ed25519 secret key has 64 bytes");
    requireSodium();
    EncryptedSecretKey key;
    key.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    key.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    key.salt = QByteArray(crypto_pwhash_SALTBYTES, '\0');
    key.nonce = QByteArray(crypto_secretbox_NONCEBYTES, '\0');
    // A fresh salt and nonce on each call, so sealing the same key under the same passphrase twice
    // gives different texts.
    randombytes_buf(key.salt.data(), size_t(key.salt.size()));
    randombytes_buf(key.nonce.data(), size_t(key.nonce.size()));
    QByteArray derived = derivedKey(passphrase, key);
    if (derived.isEmpty())
        throw std::runtime_error("not enough memory to derive a key from the passphrase");
    // The box is the key plus the 16-byte MAC, 64 + 16 = 80 bytes, the size the parser demands.
    key.sealed = QByteArray(secretKey.size() + crypto_secretbox_MACBYTES, '\0');
    crypto_secretbox_easy(bytesOf(key.sealed), bytesOf(secretKey),
                          static_cast<unsigned long long>(secretKey.size()), bytesOf(key.nonce),
                          bytesOf(derived));
    wipe(derived);
    return key;
}

std::optional<QByteArray> decryptSecretKey(const EncryptedSecretKey& key,
                                           QByteArrayView passphrase) {
    requireSodium();
    // libsodium reads fixed lengths from these buffers, so the sizes are checked before any
    // pointer is passed.
    if (key.salt.size() != crypto_pwhash_SALTBYTES ||
        key.nonce.size() != crypto_secretbox_NONCEBYTES ||
        key.sealed.size() != kSecretKeySize + crypto_secretbox_MACBYTES)
        return std::nullopt;
    QByteArray derived = derivedKey(passphrase, key);
    if (derived.isEmpty())
        return std::nullopt;
    QByteArray secret(kSecretKeySize, '\0');
    const bool opened =
        crypto_secretbox_open_easy(bytesOf(secret), bytesOf(key.sealed),
                                   static_cast<unsigned long long>(key.sealed.size()),
                                   bytesOf(key.nonce), bytesOf(derived)) == 0;
    wipe(derived);
    // A box that opens can still hold bytes that are not a key pair: the trailing public half must
    // equal what publicKeyOf derives from the whole key. On this branch the buffer is wiped before
    // returning nothing.
    if (!opened || publicKeyOf(secret) != secret.right(kPublicKeySize)) {
        wipe(secret);
        return std::nullopt;
    }
    return secret;
}

} // namespace tamso
