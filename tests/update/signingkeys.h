#pragma once

#include "../platform/filefixtures.h"
#include "update/signature.h"

#include <QByteArray>
#include <QString>

namespace tamso::test {

// The key pair whose public half the code under test trusts, made once per test program.
inline const SigningKeyPair& trustedKeyPair() {
    static const SigningKeyPair pair = generateSigningKeyPair();
    return pair;
}

// A valid key pair nobody trusts: its signatures must be refused.
inline const SigningKeyPair& strangerKeyPair() {
    static const SigningKeyPair pair = generateSigningKeyPair();
    return pair;
}

// Writes the detached signature of the file's current bytes to fileName + ".sig".
inline void signFile(const QString& fileName, const QByteArray& secretKey) {
    putFile(fileName + QStringLiteral(".sig"),
            encodeKeyText(signDetached(fileBytes(fileName), secretKey)));
}

} // namespace tamso::test
