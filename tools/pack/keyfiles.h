#pragma once

#include "update/secretkey.h"

#include <QByteArray>
#include <QString>

namespace tamso {

class PassphraseSource;

// Key files of the update channel for tamso-pack's signing commands. Each throws
// std::runtime_error naming the file when it cannot be read or does not hold such a key.

// A secret key file encrypted with a passphrase (written by keygen), decrypted with the
// passphrase passphrases gives. A wrong passphrase and a damaged file cannot be told apart.
// An older unencrypted key file (one base64 line) is still read, with a warning on stderr.
// The key is held in locked memory, wiped when it goes; the passphrase is wiped once used.
SecretKey readSecretKeyFile(const QString& fileName, const PassphraseSource& passphrases);
QByteArray readPublicKeyFile(const QString& fileName);

// Writes secretKey encrypted under passphrase, readable by its owner only from the moment it
// exists. Never overwrites a file. The passphrase is wiped once used.
void writeSecretKeyFile(const QString& fileName, const QByteArray& secretKey,
                        QByteArray passphrase);

// Keeps key material out of core dumps for the rest of the process: no core file
// (RLIMIT_CORE 0) and not dumpable (PR_SET_DUMPABLE 0, which also keeps other processes of the
// same user from reading its memory). Called before a secret key or passphrase is read or made.
void protectKeyMemory();

// Warns on stderr when fileName (a secret key or passphrase file) is a regular file that the
// file's group or other users may read.
void warnIfReadableByOthers(const QString& fileName);

} // namespace tamso
