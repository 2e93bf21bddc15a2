// Feeds arbitrary bytes to the reader of passphrase-encrypted secret key files. Only the form is
// read: decrypting would spend the key derivation's memory on every input.
#include "update/encryptedsecretkey.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto key = tamso::parseEncryptedSecretKey(bytes);
    // One key has one accepted text.
    if (key && tamso::encryptedSecretKeyText(*key) != bytes)
        __builtin_trap();
    return 0;
}
