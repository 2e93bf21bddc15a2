#pragma once

#include "../platform/filefixtures.h"
#include "update/programsignature.h"
#include "update/signature.h"
#include "update/signingdomain.h"

#include <QByteArray>
#include <QString>

namespace tamso::test {

// The key pair whose public half the code under test trusts (the channel's root key), made once
// per test program.
inline const SigningKeyPair& trustedKeyPair() {
    static const SigningKeyPair pair = generateSigningKeyPair();
    return pair;
}

// The release key the trusted root vouches for in the test channels' keys.json: it signs their
// manifests.
inline const SigningKeyPair& releaseKeyPair() {
    static const SigningKeyPair pair = generateSigningKeyPair();
    return pair;
}

// A valid key pair nobody trusts: its signatures must be refused.
inline const SigningKeyPair& strangerKeyPair() {
    static const SigningKeyPair pair = generateSigningKeyPair();
    return pair;
}

// Writes the program signature of the file's current bytes, as its own name for this platform,
// to fileName + ".sig".
inline void signFile(const QString& fileName, const QByteArray& secretKey) {
    putFile(fileName + QStringLiteral(".sig"),
            programSignatureText(signProgram(fileBytes(fileName), QFileInfo(fileName).fileName(),
                                             buildPlatform(), QStringLiteral("2"), secretKey)));
}

} // namespace tamso::test
