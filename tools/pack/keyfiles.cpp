/*
 * Loads and stores the update channel's Ed25519 key files. Reading a secret key first keeps the
 * process out of core dumps and warns about loose permissions. It then decrypts a sealed file with
 * a passphrase, or parses an older plain line and warns. Writing refuses to overwrite a file,
 * encrypts the key and writes it atomically with owner-only permissions. Passphrases and plain key
 * text are wiped after use. Every failure throws std::runtime_error with the file name in quotes.
 */
#include "keyfiles.h"

#include "passphrase.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/encryptedsecretkey.h"
#include "update/signature.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace tamso {

namespace {

// The message is the quoted file name followed by problem, e.g. "\"a.key\" exists; ...".
[[noreturn]] void failOn(const QString& fileName, const char* problem) {
    throw std::runtime_error("\"" + fileName.toStdString() + "\" " + problem);
}

} // namespace

void protectKeyMemory() {
#ifdef Q_OS_UNIX
    // The soft and the hard limit are both 0, so the process cannot raise the limit again. A
    // failure only warns and the key is still read.
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0)
        std::perror("tamso-pack: warning: cannot turn core dumps off");
#endif
#ifdef Q_OS_LINUX
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        std::perror("tamso-pack: warning: cannot make the process undumpable");
#endif
}

void warnIfReadableByOthers(const QString& fileName) {
#ifdef Q_OS_UNIX
    // stat follows symbolic links, so a link to a group-readable file warns too. S_ISREG skips
    // pipes and devices. The mode printed is the permission bits only, e.g. 644.
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        std::fprintf(stderr,
                     "tamso-pack: warning: \"%s\" can be read by other users (mode %03o); make "
                     "it private with \"chmod 600 %s\"\n",
                     qPrintable(fileName), static_cast<unsigned>(info.st_mode & 0777),
                     qPrintable(fileName));
#else
    Q_UNUSED(fileName)
#endif
}

SecretKey readSecretKeyFile(const QString& fileName, const PassphraseSource& passphrases) {
    protectKeyMemory();
    warnIfReadableByOthers(fileName);
    // The size cap applies to both forms of the file, encrypted and plain.
    QByteArray text = readWholeFile(fileName, kMaxEncryptedSecretKeySize);
    if (text.startsWith(kEncryptedSecretKeyHeader)) {
        const std::optional<EncryptedSecretKey> sealed = parseEncryptedSecretKey(text);
        if (!sealed)
            failOn(fileName, "is a damaged encrypted secret key file");
        // The passphrase is asked for only after the file has parsed, so a damaged file fails
        // without a prompt.
        QByteArray passphrase = passphrases.passphraseFor(fileName);
        std::optional<QByteArray> key = decryptSecretKey(*sealed, passphrase);
        wipeBytes(passphrase);
        if (!key)
            failOn(fileName, "cannot be opened: wrong passphrase, or the file was changed");
        return SecretKey::adopt(*key);
    }
    // Older plain form: the whole text holds the key in the clear, so it is wiped as soon as it
    // has been parsed.
    std::optional<QByteArray> key = parseSecretKey(text);
    wipeBytes(text);
    if (!key)
        failOn(fileName, "does not hold an Ed25519 secret key");
    // The warning appears only when the plain key parsed successfully.
    std::fprintf(stderr,
                 "tamso-pack: warning: \"%s\" is not encrypted; make an encrypted copy with "
                 "\"tamso-pack keygen NEW.key NEW.pub --from %s\" and delete it\n",
                 qPrintable(fileName), qPrintable(fileName));
    return SecretKey::adopt(*key);
}

QByteArray readPublicKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parsePublicKey(readWholeFile(fileName));
    if (!key)
        failOn(fileName, "does not hold a base64 Ed25519 public key");
    return *key;
}

void writeSecretKeyFile(const QString& fileName, const QByteArray& secretKey,
                        QByteArray passphrase) {
    // Overwriting a key by mistake would lose the only way to sign for clients that trust it.
    if (QFileInfo::exists(fileName)) {
        // failOn does not return, so the passphrase must be wiped before it is called.
        wipeBytes(passphrase);
        failOn(fileName, "exists; choose another name or delete it first");
    }
    const EncryptedSecretKey sealed = encryptSecretKey(secretKey, passphrase);
    wipeBytes(passphrase);
    // The owner-only permissions are passed to the atomic write itself rather than set afterwards.
    writeFileAtomically(fileName, encryptedSecretKeyText(sealed),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace tamso
