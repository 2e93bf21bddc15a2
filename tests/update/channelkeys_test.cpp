// Item 20: the channel's key roles on their own: key lists, root rotations, program signatures,
// signed domains and passphrase-sealed secret keys.
#include "publishedfiles.h"
#include "signingkeys.h"
#include "update/channelkeys.h"
#include "update/encryptedsecretkey.h"
#include "update/programsignature.h"
#include "update/releasekeys.h"
#include "update/rootrotation.h"
#include "update/secretkey.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"
#include "update/utctime.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamso;
using namespace tamso::test;

namespace {

// Only one text per moment parses: four-digit year, two-digit fields, a T between date and time
// and a closing Z. Each refused text breaks one part of that: no Z, an offset, a space for the T,
// a fraction, a day 2027 lacks, month 13, a one-digit month, hour 24, a leading space, or nothing
// at all.
TEST(UtcTimeTest, AcceptsOnlyTheOneTextOfAMoment) {
    EXPECT_EQ(parseUtcTime(QStringLiteral("2027-01-31T08:00:00Z")),
              QDateTime(QDate(2027, 1, 31), QTime(8, 0), Qt::UTC));
    // 2024 is a leap year, so 29 February parses, while 2027-02-29 is among the refused texts
    // below.
    EXPECT_EQ(parseUtcTime(QStringLiteral("2024-02-29T23:59:59Z")),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59), Qt::UTC));
    for (const char* text :
         {"2027-01-31T08:00:00", "2027-01-31T08:00:00+00:00", "2027-01-31 08:00:00Z",
          "2027-01-31T08:00:00.000Z", "2027-02-29T00:00:00Z", "2027-13-01T00:00:00Z",
          "2027-1-31T08:00:00Z", "2027-01-31T24:00:00Z", " 2027-01-31T08:00:00Z", ""})
        EXPECT_FALSE(parseUtcTime(QString::fromLatin1(text))) << text;
    // Formatting always writes the UTC reading. The same moment viewed at an offset of 8 * 3600 =
    // 28800 seconds still prints 12:34:56Z, not 20:34:56.
    const QDateTime moment(QDate(2030, 6, 1), QTime(12, 34, 56), Qt::UTC);
    EXPECT_EQ(formatUtcTime(moment), QStringLiteral("2030-06-01T12:34:56Z"));
    EXPECT_EQ(formatUtcTime(moment.toOffsetFromUtc(8 * 3600)),
              QStringLiteral("2030-06-01T12:34:56Z"));
}

// A written list must read back equal. After that, hand-built documents that each break one rule
// must all be refused, and each must carry a non-empty error.
TEST(ReleaseKeyListTest, ReadsWhatItWritesAndRefusesEveryBrokenRule) {
    ReleaseKeyList list;
    list.version = 4;
    // The second key's expiry is already in the past, yet the parse below keeps it. Reading does
    // not drop expired keys; only activeReleaseKeys does.
    list.keys = {{releaseKeyPair().publicKey, farFuture()},
                 {strangerKeyPair().publicKey, QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)}};
    const QByteArray json = releaseKeyListJson(list);
    const ReleaseKeyListParse parsed = parseReleaseKeyList(json);
    ASSERT_TRUE(parsed.list) << parsed.error.toStdString();
    EXPECT_EQ(*parsed.list, list);
    // A list-wide expiry, once set, must survive the round trip. If it is rewritten in any other
    // form than the exact UTC text, the whole document becomes unreadable.
    list.expires = QDateTime(QDate(2027, 3, 1), QTime(8, 0), Qt::UTC);
    const ReleaseKeyListParse dated = parseReleaseKeyList(releaseKeyListJson(list));
    ASSERT_TRUE(dated.list) << dated.error.toStdString();
    EXPECT_EQ(*dated.list, list) << "the list's own expiry is kept";
    EXPECT_FALSE(parseReleaseKeyList(
                     releaseKeyListJson(list).replace("2027-03-01T08:00:00Z", "2027-03-01 08:00"))
                     .list);

    const std::string key = releaseKeyPair().publicKey.toBase64().toStdString();
    // Builds key-list JSON from raw text pieces, so callers can pass a bad version or channel
    // verbatim. It defaults to version 1 and channel "tamsolet".
    const auto document = [&](const std::string& keys, const std::string& version = "1",
                              const std::string& channel = "\"tamsolet\"") {
        return "{\"channel\":" + channel + ",\"version\":" + version + ",\"releaseKeys\":[" + keys +
               "]}";
    };
    const auto entry = [](const std::string& k, const std::string& expires) {
        return "{\"key\":\"" + k + "\",\"expires\":\"" + expires + "\"}";
    };
    const std::string valid = entry(key, "2030-01-01T00:00:00Z");
    EXPECT_TRUE(parseReleaseKeyList(QByteArray::fromStdString(document(valid))).list);
    // Seventeen distinct 32-byte keys, key i made of 17 bytes of value i, all with a valid expiry.
    // The count is the only rule they break.
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += (i ? "," : "") + entry(QByteArray(32, char(i)).toBase64().toStdString(),
                                            "2030-01-01T00:00:00Z");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"not JSON", "{"},
        {"an array", "[]"},
        {"other channel", document(valid, "1", "\"other\"")},
        {"negative version", document(valid, "-1")},
        {"fractional version", document(valid, "1.5")},
        {"no keys", document("")},
        {"seventeen keys", document(seventeen)},
        {"key not base64", document(entry("not a key", "2030-01-01T00:00:00Z"))},
        {"key of 31 bytes",
         document(entry(QByteArray(31, 'k').toBase64().toStdString(), "2030-01-01T00:00:00Z"))},
        {"expiry with an offset", document(entry(key, "2030-01-01T08:00:00+08:00"))},
        {"expiry missing", document("{\"key\":\"" + key + "\"}")},
        {"same key twice", document(valid + "," + entry(key, "2031-01-01T00:00:00Z"))},
        {"too long", document(valid) + std::string(70000, ' ')},
    };
    // Every case is a whole document on its own, so a refusal can only come from the one rule that
    // case breaks.
    for (const auto& c : cases) {
        const ReleaseKeyListParse refused = parseReleaseKeyList(QByteArray::fromStdString(c.text));
        EXPECT_FALSE(refused.list) << c.what;
        EXPECT_FALSE(refused.error.isEmpty()) << c.what;
    }
}

// The expiry bound is exclusive. A key counts one second before its expiry, but not at that exact
// moment or at any later time.
TEST(ReleaseKeyListTest, AnExpiredKeyIsNoLongerTrusted) {
    const QDateTime expiry(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const ReleaseKeyList list{1, {{releaseKeyPair().publicKey, expiry}}, expiry};
    EXPECT_EQ(activeReleaseKeys(list, expiry.addSecs(-1)).keys().size(), 1);
    EXPECT_TRUE(activeReleaseKeys(list, expiry).isEmpty());
    EXPECT_TRUE(activeReleaseKeys(list, expiry.addDays(1)).isEmpty());
}

TEST(RootRotationTest, AClientFollowsOnlyRotationsSignedByItsCurrentRoot) {
    const SigningKeyPair& root = trustedKeyPair();
    const SigningKeyPair second = generateSigningKeyPair();
    const SigningKeyPair third = generateSigningKeyPair();
    // The chain runs root to second to third, each rotation signed by the key it replaces.
    // toStranger and back both continue from third.
    const RootRotation toSecond = signRootRotation(second.publicKey, root.secretKey);
    const RootRotation toThird = signRootRotation(third.publicKey, second.secretKey);
    const RootRotation toStranger = signRootRotation(strangerKeyPair().publicKey, third.secretKey);
    const RootRotation back = signRootRotation(root.publicKey, third.secretKey);

    // In any order; a rotation from a root the client does not hold moves nothing.
    EXPECT_EQ(followRootRotations(root.publicKey, {toThird, toSecond}), third.publicKey);
    EXPECT_EQ(followRootRotations(second.publicKey, {toThird, toSecond}), third.publicKey);
    // toThird is signed by second, which this client never held, so the root stays where it was.
    EXPECT_EQ(followRootRotations(root.publicKey, {toThird}), root.publicKey);
    // The target is real but the signer is a stranger, so the rotation is ignored.
    EXPECT_EQ(followRootRotations(root.publicKey,
                                  {signRootRotation(third.publicKey, strangerKeyPair().secretKey)}),
              root.publicKey);
    // A cycle ends at a root already held; every root signs its own successor.
    EXPECT_EQ(followRootRotations(root.publicKey, {toSecond, toThird, back}), third.publicKey);
    // The client follows any rotation signed by its current root, so third hands the chain on to
    // the stranger's key.
    EXPECT_EQ(followRootRotations(root.publicKey, {toSecond, toThird, toStranger}),
              strangerKeyPair().publicKey);

    // Rotations have a text form that reads back equal. Empty text gives an empty list rather than
    // a failure.
    const std::vector<RootRotation> rotations{toSecond, toThird};
    const QByteArray text = rootRotationsText(rotations);
    EXPECT_EQ(parseRootRotations(text), rotations);
    EXPECT_EQ(parseRootRotations(QByteArray()), std::vector<RootRotation>());
    // Each damaged text must fail as a whole: a byte cut from the end, an extra newline, doubled
    // or tab separators, a leading space, or fields that are not keys.
    for (const QByteArray& damaged :
         {text.chopped(1), text + "\n", QByteArray(text).replace(' ', "  "), " " + text,
          QByteArray(text).replace(' ', '\t'), QByteArray("x y\n")})
        EXPECT_FALSE(parseRootRotations(damaged)) << damaged.toStdString();
}

// The key list's signature must be the current root's, made over the key-list domain.
TEST(ChannelKeysTest, AKeyListCountsOnlyWithTheRootsSignatureOverItsDomain) {
    const QByteArray root = trustedKeyPair().publicKey;
    const PublishedKeys keys =
        publishedKeysOf(trustedKeyPair().secretKey, {releaseKeyPair().publicKey});
    const VerifiedKeyList accepted =
        verifyKeyList(root, keys.rotations, keys.keyList, keys.signature);
    ASSERT_TRUE(accepted.list) << accepted.error.toStdString();
    // The reported root is the one the list was checked under. Here it equals the starting root.
    EXPECT_EQ(accepted.root, root);

    const PublishedKeys byRelease =
        publishedKeysOf(releaseKeyPair().secretKey, {releaseKeyPair().publicKey});
    // A list signed by the release key is refused, because only the root may vouch for a key list.
    EXPECT_FALSE(verifyKeyList(root, {}, byRelease.keyList, byRelease.signature).list);
    EXPECT_FALSE(verifyKeyList(root, {}, keys.keyList,
                               signatureText(keys.keyList, trustedKeyPair().secretKey))
                     .list)
        << "a signature over the bare bytes is of no domain";
    EXPECT_FALSE(verifyKeyList(root, {}, keys.keyList,
                               signatureText(signedBytes(kManifestDomain, keys.keyList),
                                             trustedKeyPair().secretKey))
                     .list)
        << "a manifest signature is no key-list signature";
    // Rotation text that does not parse refuses the list outright rather than being skipped. An
    // empty root refuses it too.
    EXPECT_FALSE(verifyKeyList(root, "damaged", keys.keyList, keys.signature).list);
    EXPECT_FALSE(verifyKeyList(QByteArray(), {}, keys.keyList, keys.signature).list);
}

// The signed statement binds the file name, the platform, the version and the bytes. A change to
// any one of them, or a key that is not a release key, must fail.
TEST(ProgramSignatureTest, ASignatureHoldsOnlyForItsNamePlatformAndBytes) {
    const QByteArray program = "program bytes";
    const ProgramSignature signature =
        signProgram(program, QStringLiteral("tamso.upd"), buildPlatform(), QStringLiteral("1.4.0"),
                    releaseKeyPair().secretKey);
    TrustedKeys release;
    release.add(releaseKeyPair().publicKey);
    const QString platform = buildPlatform();
    EXPECT_TRUE(verifyProgram(program, signature, QStringLiteral("tamso.upd"), platform, release));
    EXPECT_FALSE(
        verifyProgram(program, signature, QStringLiteral("Download.upd"), platform, release));
    EXPECT_FALSE(verifyProgram(program, signature, QStringLiteral("tamso.upd"),
                               QStringLiteral("windows-x86_64"), release));
    EXPECT_FALSE(
        verifyProgram("other bytes", signature, QStringLiteral("tamso.upd"), platform, release));
    // Rewriting the name field and asking for that new name still fails, because verification
    // checks the name held inside the signed bytes.
    ProgramSignature renamed = signature;
    renamed.name = QStringLiteral("Download.upd");
    EXPECT_FALSE(verifyProgram(program, renamed, QStringLiteral("Download.upd"), platform, release))
        << "the statement is inside the signed bytes";
    TrustedKeys root;
    root.add(trustedKeyPair().publicKey);
    // The root key alone does not verify a program; only keys held as release keys do.
    EXPECT_FALSE(verifyProgram(program, signature, QStringLiteral("tamso.upd"), platform, root));

    const QByteArray text = programSignatureText(signature);
    // The text opens with a header line: format tag, v1, name, platform and version, separated by
    // single spaces.
    EXPECT_TRUE(text.startsWith("tamsolet program v1 tamso.upd " + platform.toUtf8() + " 1.4.0\n"));
    EXPECT_EQ(parseProgramSignature(text), signature);
    const QByteArray line = signature.signature.toBase64();
    // Refused texts: a cut final byte; bare key text; format v2; a missing version; a name split
    // by a space; a name with a path; and an extra trailing newline.
    for (const QByteArray& damaged : {text.chopped(1), encodeKeyText(signature.signature),
                                      "tamsolet program v2 tamso.upd x 1\n" + line + '\n',
                                      "tamsolet program v1 tamso.upd x\n" + line + '\n',
                                      "tamsolet program v1 tamso upd x 1\n" + line + '\n',
                                      "tamsolet program v1 ../x x 1\n" + line + '\n', text + "\n"})
        EXPECT_FALSE(parseProgramSignature(damaged)) << damaged.toStdString();
}

TEST(EncryptedSecretKeyTest, OnlyThePassphraseOpensTheKeyAndAChangedFileOpensNothing) {
    const QByteArray secret = releaseKeyPair().secretKey;
    const EncryptedSecretKey sealed = encryptSecretKey(secret, "a long passphrase");
    const QByteArray text = encryptedSecretKeyText(sealed);
    // The sealed text starts with a header line, then a key-derivation line. Neither the secret's
    // base64 nor the passphrase appears anywhere in it.
    EXPECT_TRUE(text.startsWith("tamsolet secret key v1\nargon2id13 "));
    EXPECT_FALSE(text.contains(secret.toBase64()));
    EXPECT_FALSE(text.contains("a long passphrase"));
    const std::optional<EncryptedSecretKey> parsed = parseEncryptedSecretKey(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, sealed);
    EXPECT_EQ(decryptSecretKey(*parsed, "a long passphrase"), secret);
    // A one-letter change and an empty passphrase both fail to open the key.
    EXPECT_FALSE(decryptSecretKey(*parsed, "a long passphrasE"));
    EXPECT_FALSE(decryptSecretKey(*parsed, ""));
    // Flipping one bit of the sealed bytes makes decryption fail even with the right passphrase,
    // so tampering is detected rather than yielding a wrong key.
    EncryptedSecretKey flipped = *parsed;
    flipped.sealed[5] = char(flipped.sealed[5] ^ 1);
    EXPECT_FALSE(decryptSecretKey(flipped, "a long passphrase"));
    // Sealing the same secret twice gives a fresh salt each time, so two files of one key differ.
    EXPECT_NE(encryptSecretKey(secret, "a long passphrase").salt, sealed.salt)
        << "every sealing has its own salt";

    // Splits the text without its final newline. withLine swaps exactly one line, then restores
    // the newline, so each damaged text differs from a valid one in a single line.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    const auto withLine = [&](int index, const QByteArray& line) {
        QList<QByteArray> changed = lines;
        changed[index] = line;
        return changed.join('\n') + '\n';
    };
    // Each variant breaks one line: the header version, each field of the derivation line in turn,
    // extra base64, a truncated line, or a leading space.
    for (const QByteArray& damaged :
         {text.chopped(1), text + "\n", withLine(0, "tamsolet secret key v2"),
          withLine(1, "argon2id13 1 67108864"), withLine(1, "argon2id13 2 1024"),
          withLine(1, "argon2id13 02 67108864"), withLine(1, "argon2i13 2 67108864"),
          withLine(1, "argon2id13 2 99999999999"), withLine(2, lines[2] + "AA"),
          withLine(4, lines[4].left(10)), withLine(3, " " + lines[3])})
        EXPECT_FALSE(parseEncryptedSecretKey(damaged)) << damaged.toStdString();
}

} // namespace

// A secret key leaves no copy where it was read: adopting it moves the bytes into locked memory
// and zeroes the array it came from.
TEST(SecretKeyTest, TakesTheBytesIntoLockedMemoryAndWipesThemWhereTheyWere) {
    // original keeps the expected bytes for every comparison after read has been zeroed.
    const QByteArray original = generateSigningKeyPair().secretKey;
    QByteArray read = QByteArray(original.constData(), original.size()); // its own buffer
    const char* where = read.constData();
    SecretKey key = SecretKey::adopt(read);
    EXPECT_EQ(key.bytes(), original);
    // The buffer address is unchanged, so adopt zeroed the caller's own storage rather than a
    // detached copy.
    EXPECT_EQ(read.constData(), where) << "wiped in place, not in a copy";
    EXPECT_EQ(read, QByteArray(original.size(), '\0'));

    // Moving hands the locked bytes to the new key and leaves the old one empty.
    SecretKey moved = std::move(key);
    EXPECT_EQ(moved.bytes(), original);
    EXPECT_TRUE(key.isEmpty()); // NOLINT(bugprone-use-after-move): a moved-from key holds nothing
    // The moved key still signs exactly as the raw secret does, so the locked copy holds the same
    // bytes.
    EXPECT_EQ(signDetached("message", moved.bytes()), signDetached("message", original));
}
