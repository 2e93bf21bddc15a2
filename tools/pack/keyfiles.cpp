#include "keyfiles.h"

#include "passphrase.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/encryptedsecretkey.h"
#include "update/signature.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace tamso {

namespace {

[[noreturn]] void failOn(const QString& fileName, const char* problem) {
    throw std::runtime_error("\"" + fileName.toStdString() + "\" " + problem);
}

} // namespace

QByteArray readSecretKeyFile(const QString& fileName, const PassphraseSource& passphrases) {
    const QByteArray text = readWholeFile(fileName, kMaxEncryptedSecretKeySize);
    if (text.startsWith(kEncryptedSecretKeyHeader)) {
        const std::optional<EncryptedSecretKey> sealed = parseEncryptedSecretKey(text);
        if (!sealed)
            failOn(fileName, "is a damaged encrypted secret key file");
        const std::optional<QByteArray> key =
            decryptSecretKey(*sealed, passphrases.passphraseFor(fileName));
        if (!key)
            failOn(fileName, "cannot be opened: wrong passphrase, or the file was changed");
        return *key;
    }
    const std::optional<QByteArray> key = parseSecretKey(text);
    if (!key)
        failOn(fileName, "does not hold an Ed25519 secret key");
    std::fprintf(stderr,
                 "tamso-pack: warning: \"%s\" is not encrypted; make an encrypted copy with "
                 "\"tamso-pack keygen NEW.key NEW.pub --from %s\" and delete it\n",
                 qPrintable(fileName), qPrintable(fileName));
    return *key;
}

QByteArray readPublicKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parsePublicKey(readWholeFile(fileName));
    if (!key)
        failOn(fileName, "does not hold a base64 Ed25519 public key");
    return *key;
}

void writeSecretKeyFile(const QString& fileName, const QByteArray& secretKey,
                        const QByteArray& passphrase) {
    // Overwriting a key by mistake would lose the only way to sign for clients that trust it.
    if (QFileInfo::exists(fileName))
        failOn(fileName, "exists; choose another name or delete it first");
    writeFileAtomically(fileName, encryptedSecretKeyText(encryptSecretKey(secretKey, passphrase)),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tamso
