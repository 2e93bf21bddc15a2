#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

class PassphraseSource;

// Key files of the update channel for tamso-pack's signing commands. Each throws
// std::runtime_error naming the file when it cannot be read or does not hold such a key.

// A secret key file encrypted with a passphrase (written by keygen), decrypted with the
// passphrase passphrases gives. A wrong passphrase and a damaged file cannot be told apart.
// An older unencrypted key file (one base64 line) is still read, with a warning on stderr.
QByteArray readSecretKeyFile(const QString& fileName, const PassphraseSource& passphrases);
QByteArray readPublicKeyFile(const QString& fileName);

// Writes secretKey encrypted under passphrase, readable by its owner only from the moment it
// exists. Never overwrites a file.
void writeSecretKeyFile(const QString& fileName, const QByteArray& secretKey,
                        const QByteArray& passphrase);

} // namespace tamso
