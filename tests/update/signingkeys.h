#pragma once

#include "update/signature.h"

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

} // namespace tamso::test
