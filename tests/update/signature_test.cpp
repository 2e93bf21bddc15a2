/*
 * Tests the text form of keys and signatures, and detached signature checks against a set of
 * trusted keys. It also tests how the root key is chosen between a built-in text and
 * Setting/update.pub, and the SHA-256 helpers. Keys come from generateSigningKeyPair or from the
 * fixed trusted and stranger pairs. encodeKeyText turns bytes into one base64 line that the parse
 * functions read back, and verifyDetached accepts a signature made by any key in the TrustedKeys
 * set.
 */
#include "platform/filefixtures.h"
#include "signingkeys.h"
#include "update/channelkeys.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/trustedkeys.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using tamso::test::putFile;
using tamso::test::strangerKeyPair;
using tamso::test::trustedKeyPair;

namespace {

// Each kind of key, and a signature, survives encodeKeyText and parsing unchanged. The encoded
// text is exactly one line ending in a newline, and publicKeyOf recovers the public key from the
// secret one.
TEST(KeyText, RoundTripsEveryKindOfKey) {
    const SigningKeyPair pair = generateSigningKeyPair();
    const QByteArray signature = signDetached("message", pair.secretKey);
    EXPECT_EQ(parsePublicKey(encodeKeyText(pair.publicKey)), pair.publicKey);
    EXPECT_EQ(parseSecretKey(encodeKeyText(pair.secretKey)), pair.secretKey);
    EXPECT_EQ(parseSignature(encodeKeyText(signature)), signature);
    EXPECT_EQ(publicKeyOf(pair.secretKey), pair.publicKey);
    EXPECT_TRUE(encodeKeyText(pair.publicKey).endsWith('\n'));
    EXPECT_EQ(encodeKeyText(pair.publicKey).count('\n'), 1);
}

// Only blanks and line endings around the text are accepted. Any change to the base64 itself, its
// length, alphabet, padding or unused bits, or a second line, is refused.
TEST(KeyText, AcceptsOnlyCanonicalBase64OfTheRightSize) {
    const QByteArray key(kPublicKeySize, '\x5a');
    const QByteArray text = key.toBase64(); // 43 characters and "="
    ASSERT_EQ(text.size(), 44);
    QByteArray strayBits = text;
    // The last character before "=" carries two unused bits; the next character sets one.
    strayBits[42] = static_cast<char>(strayBits[42] + 1);
    const struct {
        const char* what;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"bare", text, true},
        {"newline", text + "\n", true},
        {"CRLF", text + "\r\n", true},
        {"surrounding blanks", "  " + text + " \n", true},
        {"empty", "", false},
        {"blank line", "\n", false},
        {"31 bytes", QByteArray(31, 'Z').toBase64(), false},
        {"33 bytes", QByteArray(33, 'Z').toBase64(), false},
        {"padding missing", text.left(43), false},
        {"space inside", text.left(20) + ' ' + text.mid(20), false},
        {"second line", text + "\n" + text + "\n", false},
        {"URL-safe alphabet",
         QByteArray(kPublicKeySize, '\xfb').toBase64(QByteArray::Base64UrlEncoding), false},
        {"stray bits", strayBits, false},
        {"not base64", QByteArray(44, '*'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parsePublicKey(c.text).has_value(), c.accepted);
    }
    // The same text is valid as a public key above, so parseSignature must check the length for
    // its own kind.
    EXPECT_FALSE(parseSignature(text).has_value()) << "a key is not a signature";
}

// A secret key is accepted only when its public part matches its first 32 bytes. Here the first
// half of one pair is joined to the other pair's public key.
TEST(KeyText, RefusesASecretKeyWhoseHalvesDoNotBelongTogether) {
    const SigningKeyPair one = generateSigningKeyPair();
    const SigningKeyPair other = generateSigningKeyPair();
    const QByteArray mixed = one.secretKey.left(32) + other.publicKey;
    EXPECT_FALSE(parseSecretKey(encodeKeyText(mixed)).has_value());
    // A public key on its own does not have the form of a secret key.
    EXPECT_FALSE(parseSecretKey(encodeKeyText(one.publicKey)).has_value());
}

class SignatureTest : public ::testing::Test {
protected:
    static TrustedKeys trustedOnly() {
        TrustedKeys keys;
        keys.add(trustedKeyPair().publicKey);
        return keys;
    }
};

TEST_F(SignatureTest, VerifiesExactlyTheSignedBytesByATrustedKey) {
    // The explicit length of 17 keeps the bytes after the zero byte, which the char pointer
    // constructor alone would cut off.
    const QByteArray message("program bytes \x00\x01\x02", 17);
    const QByteArray signature = signDetached(message, trustedKeyPair().secretKey);
    QByteArray flippedMessage = message;
    // A single flipped bit, in the message or in the signature, must be enough to fail the check.
    flippedMessage[3] = static_cast<char>(flippedMessage[3] ^ 1);
    QByteArray flippedSignature = signature;
    flippedSignature[10] = static_cast<char>(flippedSignature[10] ^ 0x40);
    const TrustedKeys trusted = trustedOnly();
    // An empty set, for the case where no key is trusted.
    const TrustedKeys none;

    const struct {
        const char* what;
        QByteArray message;
        QByteArray signature;
        const TrustedKeys* keys;
        bool valid;
    } cases[] = {
        {"valid", message, signature, &trusted, true},
        {"message changed", flippedMessage, signature, &trusted, false},
        {"message cut", message.left(16), signature, &trusted, false},
        {"signature changed", message, flippedSignature, &trusted, false},
        {"signature short", message, signature.left(63), &trusted, false},
        {"signature of another message", message,
         signDetached("other bytes", trustedKeyPair().secretKey), &trusted, false},
        {"untrusted signer", message, signDetached(message, strangerKeyPair().secretKey), &trusted,
         false},
        {"no trusted key", message, signature, &none, false},
        {"empty message signed", QByteArray(),
         signDetached(QByteArray(), trustedKeyPair().secretKey), &trusted, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verifyDetached(c.message, c.signature, *c.keys), c.valid);
    }
}

// add returns true for a valid key even when it is already present, but stores it once, so the set
// holds two keys; a 31-byte key is refused. A signature by either stored key verifies.
TEST_F(SignatureTest, AnyOfSeveralTrustedKeysWillDo) {
    TrustedKeys keys;
    EXPECT_TRUE(keys.add(strangerKeyPair().publicKey));
    EXPECT_TRUE(keys.add(trustedKeyPair().publicKey));
    EXPECT_TRUE(keys.add(trustedKeyPair().publicKey));
    EXPECT_FALSE(keys.add(QByteArray(31, 'k')));
    EXPECT_EQ(keys.keys().size(), 2);
    EXPECT_TRUE(verifyDetached("abc", signDetached("abc", trustedKeyPair().secretKey), keys));
    EXPECT_TRUE(verifyDetached("abc", signDetached("abc", strangerKeyPair().secretKey), keys));
}

// Item 20: Setting/update.pub holds the root and, when present, replaces the built-in key, so a
// root rotated away (still built in) is never trusted again; a damaged file trusts nothing.
TEST_F(SignatureTest, TheRootIsTheKeyFileWhenPresentOtherwiseTheBuiltInKey) {
    QTemporaryDir dir;
    const QString keyFile = trustedKeyFile(dir.path());
    EXPECT_EQ(keyFile, dir.path() + QStringLiteral("/Setting/update.pub"));
    const QString trustedText = QString::fromLatin1(encodeKeyText(trustedKeyPair().publicKey));
    const QByteArray strangerText = encodeKeyText(strangerKeyPair().publicKey);

    // The built-in text is used only when no key file exists. A key file that is empty, damaged or
    // 5000 bytes long gives no root at all, with no fall-back to the built-in key.
    const struct {
        const char* what;
        QString builtIn;
        std::optional<QByteArray> fileText; // std::nullopt: no key file
        std::optional<QByteArray> expected;
    } cases[] = {
        {"nothing", QString(), std::nullopt, std::nullopt},
        {"built-in only", trustedText, std::nullopt, trustedKeyPair().publicKey},
        {"file only", QString(), strangerText, strangerKeyPair().publicKey},
        {"both: the file wins", trustedText, strangerText, strangerKeyPair().publicKey},
        {"damaged built-in", QStringLiteral("not a key"), std::nullopt, std::nullopt},
        {"damaged file", trustedText, QByteArray("garbage\n"), std::nullopt},
        {"empty file", trustedText, QByteArray(), std::nullopt},
        {"huge file", trustedText, QByteArray(5000, 'A'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file in every case so that a case with no key file really has none.
        QFile::remove(keyFile);
        if (c.fileText)
            putFile(keyFile, *c.fileText);
        EXPECT_EQ(loadRootKey(c.builtIn, keyFile), c.expected);
    }
}

// Checks the one-shot function against two known digests. It then checks that Sha256 fed in
// pieces, one of them empty, matches the one-shot result.
TEST(Sha256Test, MatchesKnownDigestsWholeAndInPieces) {
    EXPECT_EQ(digestHex(sha256("")),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(digestHex(sha256("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    Sha256 pieces;
    pieces.addData("a");
    pieces.addData("");
    pieces.addData("bc");
    EXPECT_EQ(pieces.result(), sha256("abc"));
    // After result() the object starts over, so feeding "abc" again gives that digest and not the
    // digest of "abcabc".
    pieces.addData("abc");
    EXPECT_EQ(pieces.result(), sha256("abc")) << "the object starts over after a result";
}

// Content over 65536 bytes makes fileSha256 read the file in more than one piece. A missing path
// and a folder both give no value instead of a digest.
TEST(Sha256Test, HashesAFileLargerThanOneReadAndReportsAMissingOne) {
    QTemporaryDir dir;
    QByteArray content;
    for (int i = 0; i < 30000; ++i)
        content += QByteArray::number(i * 7919);
    ASSERT_GT(content.size(), 1 << 16);
    const QString fileName = dir.filePath(QStringLiteral("big.bin"));
    putFile(fileName, content);
    EXPECT_EQ(fileSha256(fileName), sha256(content));
    EXPECT_FALSE(fileSha256(dir.filePath(QStringLiteral("missing"))).has_value());
    EXPECT_FALSE(fileSha256(dir.path()).has_value()) << "a folder has no content to hash";
}

} // namespace
