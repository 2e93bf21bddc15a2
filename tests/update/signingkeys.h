#pragma once

#include "update/signature.h"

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

} // namespace tamso::test
