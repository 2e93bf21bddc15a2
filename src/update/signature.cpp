/*
 * Wraps libsodium's Ed25519 signing. decodeKeyText and its three wrappers turn stored base64 text
 * into key or signature bytes of a fixed size, and encodeKeyText writes that form back.
 * generateSigningKeyPair, publicKeyOf, signDetached and verifyDetached do the cryptography, and
 * each first calls requireSodium. The static assertions tie the header's size constants to
 * libsodium's own sizes.
 */
#include "update/signature.h"

#include "update/sodiumruntime.h"
#include "update/trustedkeys.h"

#include <sodium.h>

#include <stdexcept>

// The build fails if libsodium's sizes ever differ from these constants, since every buffer here
// is sized by the constants.
static_assert(tamso::kPublicKeySize == crypto_sign_PUBLICKEYBYTES);
static_assert(tamso::kSecretKeySize == crypto_sign_SECRETKEYBYTES);
static_assert(tamso::kSignatureSize == crypto_sign_BYTES);

namespace tamso {

std::optional<QByteArray> decodeKeyText(QByteArrayView text, qsizetype size) {
    // Only the ends are trimmed, and the re-encoding check below compares against this trimmed
    // text, so "KEY\n" passes while "KE Y" does not.
    const QByteArray trimmed = text.toByteArray().trimmed();
    auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding back must give the same text: this refuses inner white space, missing padding
    // and stray bits, so one key has exactly one accepted text.
    if (!decoded || decoded.decoded.size() != size || decoded.decoded.toBase64() != trimmed)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QByteArray> parsePublicKey(QByteArrayView text) {
    return decodeKeyText(text, kPublicKeySize);
}

std::optional<QByteArray> parseSignature(QByteArrayView text) {
    return decodeKeyText(text, kSignatureSize);
}

std::optional<QByteArray> parseSecretKey(QByteArrayView text) {
    std::optional<QByteArray> key = decodeKeyText(text, kSecretKeySize);
    // libsodium keeps the public key in the last 32 bytes of the secret key; comparing it with the
    // key derived from the seed refuses a file whose second half was altered.
    if (!key || publicKeyOf(*key) != key->right(kPublicKeySize))
        return std::nullopt;
    return key;
}

QByteArray encodeKeyText(const QByteArray& bytes) {
    return bytes.toBase64() + '\n';
}

SigningKeyPair generateSigningKeyPair() {
    requireSodium();
    // Both buffers are sized before crypto_sign_keypair writes into them.
    SigningKeyPair pair{QByteArray(kPublicKeySize, '\0'), QByteArray(kSecretKeySize, '\0')};
    crypto_sign_keypair(bytesOf(pair.publicKey), bytesOf(pair.secretKey));
    return pair;
}

QByteArray publicKeyOf(const QByteArray& secretKey) {
    if (secretKey.size() != kSecretKeySize)
        throw std::invalid_argument("an Ed25519 secret key has 64 bytes");
    requireSodium();
    // Derived from the seed, not copied from the key's second half, so a key whose halves do
    // not belong together is noticed.
    QByteArray seed(crypto_sign_SEEDBYTES, '\0');
    crypto_sign_ed25519_sk_to_seed(bytesOf(seed), bytesOf(secretKey));
    QByteArray publicKey(kPublicKeySize, '\0');
    QByteArray secret(kSecretKeySize, '\0');
    crypto_sign_seed_keypair(bytesOf(publicKey), bytesOf(secret), bytesOf(seed));
    // The seed and the regenerated secret key are temporary copies of secret material and are
    // zeroed before they go out of scope.
    sodium_memzero(seed.data(), static_cast<size_t>(seed.size()));
    sodium_memzero(secret.data(), static_cast<size_t>(secret.size()));
    return publicKey;
}

QByteArray signDetached(QByteArrayView message, const QByteArray& secretKey) {
    if (secretKey.size() != kSecretKeySize)
        throw std::invalid_argument("an Ed25519 secret key has 64 bytes");
    requireSodium();
    QByteArray signature(kSignatureSize, '\0');
    crypto_sign_detached(bytesOf(signature), nullptr, bytesOf(message),
                         static_cast<unsigned long long>(message.size()), bytesOf(secretKey));
    return signature;
}

bool verifyDetached(QByteArrayView message, const QByteArray& signature, const TrustedKeys& keys) {
    // libsodium reads exactly kSignatureSize bytes from the pointer, so any other size is refused
    // before the call.
    if (signature.size() != kSignatureSize)
        return false;
    requireSodium();
    // Each trusted key is tried in turn and the first that verifies gives true; an empty key set
    // gives false.
    for (const QByteArray& key : keys.keys()) {
        if (crypto_sign_verify_detached(bytesOf(signature), bytesOf(message),
                                        static_cast<unsigned long long>(message.size()),
                                        bytesOf(key)) == 0)
            return true;
    }
    return false;
}

} // namespace tamso
