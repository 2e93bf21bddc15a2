// Runs the built tamso-pack's key, signing and publishing commands, and applies what they publish
// with the client's and the updater's own code.
#include "packprocess.h"
#include "platform/filefixtures.h"
#include "update/channelkeys.h"
#include "update/encryptedsecretkey.h"
#include "update/programupdate.h"
#include "update/rootrotation.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"
#include "update/updatefetcher.h"
#include "update/updatemanifest.h"
#include "update/updaterun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tamso;
using tamso::test::fileBytes;
using tamso::test::putFile;

namespace {

// Serves a channel folder as published (update/manifest.json, manifest.sig, roots, keys.json,
// keys.sig, files/<sha256>).
class PublishedFolderFetcher : public UpdateFetcher {
public:
    // Keeps the channel's update folder; every published file is looked up relative to it, with no
    // network involved.
    explicit PublishedFolderFetcher(const QString& updateDir)
        : m_dir(updateDir) {}

    // Maps a relative URL to a file in the folder: an empty URL gives manifest.json, the signature
    // URL gives manifest.sig, the three key URLs give the file named by what follows their first
    // four characters, and any other "upd/" URL gives files/<rest>, e.g. "upd/ab12" reads
    // files/ab12. The key URLs are tested before the "upd/" prefix, so they are never looked up
    // under files/. Progress and cancel are ignored because a local read finishes at once.
    FetchResult fetch(const QString& relativeUrl, QIODevice& sink, const FetchProgress&,
                      const std::atomic_bool&) override {
        // Stays empty for any URL none of the branches matches; the check below turns that into a
        // failure before anything is opened.
        QString fileName;
        if (relativeUrl.isEmpty())
            fileName = m_dir.filePath(QStringLiteral("manifest.json"));
        else if (relativeUrl == QLatin1String(kManifestSignatureUrl))
            fileName = m_dir.filePath(QStringLiteral("manifest.sig"));
        else if (relativeUrl == QLatin1String(kRootRotationsUrl) ||
                 relativeUrl == QLatin1String(kReleaseKeysUrl) ||
                 relativeUrl == QLatin1String(kReleaseKeysSignatureUrl))
            fileName = m_dir.filePath(relativeUrl.mid(4));
        else if (relativeUrl.startsWith(QStringLiteral("upd/")))
            fileName = m_dir.filePath(QStringLiteral("files/") + relativeUrl.mid(4));
        QFile file(fileName);
        // Both an unmatched URL and a missing file fail with the URL in the message, so a failed
        // update names what the updater asked for.
        if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
            return FetchResult::failed(QStringLiteral("not published: ") + relativeUrl);
        // The whole body is read and handed to the sink in one write; a short write counts as a
        // refusal rather than a partial success.
        const QByteArray body = file.readAll();
        return sink.write(body) == body.size() ? FetchResult::ok()
                                               : FetchResult::failed(QStringLiteral("refused"));
    }

private:
    QDir m_dir;
};

// The fixture writes this to the passphrase file and the tests also pass it straight to
// decryptSecretKey, so the file the tool reads and the library call must accept the same text.
constexpr char kPassphrase[] = "correct horse battery";

// A root key and a release key, both sealed with the passphrase in a file, as a publisher's
// scripts keep them.
class UpdatePackCli : public ::testing::Test {
protected:
    // Each test starts with a root and a release key pair made by tamso-pack itself, so every test
    // also exercises keygen and a fatal failure here stops the test body from running.
    void SetUp() override {
        // Written with a trailing newline as an edited text file would have; the wrong-passphrase
        // file below is written the same way.
        putFile(m_passphrase, QByteArray(kPassphrase) + '\n');
        // As a careful publisher keeps it; tamso-pack warns otherwise.
        QFile::setPermissions(m_passphrase, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Root first, then release; each secret key goes to a .key file and its public half to the
        // matching .pub file.
        for (const auto& [secret, pub] :
             {std::pair(m_root, m_rootPublic), std::pair(m_release, m_releasePublic)}) {
            const PackRun keys = packWithPassphrase({QStringLiteral("keygen"), secret, pub});
            ASSERT_EQ(keys.exitCode, 0) << keys.err.toStdString();
        }
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Every tool call made through this reads the passphrase from the file, so none of them waits
    // on a terminal.
    PackRun packWithPassphrase(const QStringList& arguments) const {
        return pack(arguments + QStringList{QStringLiteral("--passphrase-file"), m_passphrase});
    }
    // Publishes the release key in channel's keys.json, signed by the root.
    void publishReleaseKey(const QString& channel) const {
        // Writes keys.json and keys.sig under channel/update, signed by the root; each call raises
        // the list's version by one, as the rotation test checks after two calls.
        const PackRun rotated = packWithPassphrase({QStringLiteral("rotate"), channel, m_root,
                                                    QStringLiteral("--release"), m_releasePublic});
        ASSERT_EQ(rotated.exitCode, 0) << rotated.err.toStdString();
    }
    // Writes file + ".sig" with version 2.0; its first line names the file, the build platform and
    // that version.
    PackRun signProgram(const QString& file) const {
        return packWithPassphrase({QStringLiteral("sign"), m_release, file,
                                   QStringLiteral("--version"), QStringLiteral("2.0")});
    }
    // Parses a .pub file written by keygen into raw public key bytes, the form TrustedKeys and
    // publicKeyOf compare against.
    QByteArray publicKey(const QString& file) const { return *parsePublicKey(fileBytes(file)); }
    // Only the root is trusted, so the updater must reach the release key through the published,
    // root-signed keys.json.
    TrustedKeys rootKeys() const {
        TrustedKeys keys;
        keys.add(publicKey(m_rootPublic));
        return keys;
    }

    // Declared before the path members so it is constructed first; the members below call path(),
    // which needs m_dir already made.
    QTemporaryDir m_dir;
    const QString m_passphrase = path(QStringLiteral("passphrase"));
    const QString m_root = path(QStringLiteral("root.key"));
    const QString m_rootPublic = path(QStringLiteral("root.pub"));
    const QString m_release = path(QStringLiteral("release.key"));
    const QString m_releasePublic = path(QStringLiteral("release.pub"));
};

// Item 20: secret key files are sealed with the passphrase; neither is ever shown.
TEST_F(UpdatePackCli, KeygenSealsTheSecretKeyWithThePassphraseAndNeverOverwritesAKey) {
    // The sealed root key exactly as keygen wrote it; it is compared again after the refused
    // second keygen to prove nothing changed.
    const QByteArray text = fileBytes(m_root);
    const std::optional<EncryptedSecretKey> sealed = parseEncryptedSecretKey(text);
    ASSERT_TRUE(sealed) << text.toStdString();
    const std::optional<QByteArray> secret = decryptSecretKey(*sealed, kPassphrase);
    ASSERT_TRUE(secret);
    EXPECT_EQ(publicKeyOf(*secret), publicKey(m_rootPublic));
    // The secret key's base64 form must not appear anywhere in the sealed file.
    EXPECT_FALSE(text.contains(secret->toBase64())) << "the key is not stored in the clear";
    EXPECT_FALSE(decryptSecretKey(*sealed, "wrong horse"));
    // 0x7077 keeps the owner, group and other bits of QFileDevice::Permissions and drops the user
    // bits, which mirror the current user; only owner read and write may remain.
    EXPECT_EQ(QFileInfo(m_root).permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "the secret key is for its owner only";

    // The key file already exists, so keygen refuses with 1; the next two lines check the existing
    // key and the would-be public file are both untouched.
    EXPECT_EQ(
        packWithPassphrase({QStringLiteral("keygen"), m_root, path(QStringLiteral("other.pub"))})
            .exitCode,
        1);
    EXPECT_EQ(fileBytes(m_root), text);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.pub"))));
    // A missing argument is a usage error, 2, unlike a refused operation, 1; the tests below keep
    // that split.
    EXPECT_EQ(pack({QStringLiteral("keygen"), path(QStringLiteral("only-one"))}).exitCode, 2);
    // The test process gives tamso-pack no terminal, so with no passphrase file it has nowhere to
    // ask and must fail without writing a key.
    EXPECT_EQ(pack({QStringLiteral("keygen"), path(QStringLiteral("a.key")),
                    path(QStringLiteral("a.pub"))})
                  .exitCode,
              1)
        << "no passphrase file and no terminal";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a.key"))));

    // A wrong passphrase opens nothing, and the passphrase is not echoed.
    const QString file = path(QStringLiteral("tamso.upd"));
    putFile(file, "program bytes");
    putFile(path(QStringLiteral("wrong")), "wrong horse\n");
    // The wrong passphrase file differs from the right one only in its first word.
    const PackRun wrong = pack(
        {QStringLiteral("sign"), m_release, file, QStringLiteral("--version"), QStringLiteral("2"),
         QStringLiteral("--passphrase-file"), path(QStringLiteral("wrong"))});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("wrong passphrase")) << wrong.err.toStdString();
    // Both passphrases contain "horse", so neither can have been echoed into the output.
    EXPECT_FALSE((wrong.out + wrong.err).contains("horse"));
    // A failed unseal leaves no signature behind.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".sig")));

    // --from seals a key from before key files were encrypted, keeping its public half.
    const SigningKeyPair old = generateSigningKeyPair();
    // An older, unencrypted key file, written in the plain key text form.
    putFile(path(QStringLiteral("old.key")), encodeKeyText(old.secretKey));
    // --from reads the old secret key and seals it instead of generating a new one.
    const PackRun converted = packWithPassphrase(
        {QStringLiteral("keygen"), path(QStringLiteral("new.key")), path(QStringLiteral("new.pub")),
         QStringLiteral("--from"), path(QStringLiteral("old.key"))});
    ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
    // Both halves must survive the conversion: the public file matches and the sealed key opens to
    // the same secret.
    EXPECT_EQ(publicKey(path(QStringLiteral("new.pub"))), old.publicKey);
    EXPECT_EQ(decryptSecretKey(*parseEncryptedSecretKey(fileBytes(path(QStringLiteral("new.key")))),
                               kPassphrase),
              old.secretKey);
}

// Item 20: a program signature names the file, platform and version it was made for.
TEST_F(UpdatePackCli, SignAndVerifyAgreeOnExactlyTheSignedProgram) {
    const QString file = path(QStringLiteral("tamso.upd"));
    putFile(file, "program bytes");
    const PackRun signedRun = signProgram(file);
    ASSERT_EQ(signedRun.exitCode, 0) << signedRun.err.toStdString();
    // The signed header binds the file name, the platform and the version; the version is the 2.0
    // passed by signProgram.
    EXPECT_TRUE(
        fileBytes(file + QStringLiteral(".sig"))
            .startsWith("tamsolet program v1 tamso.upd " + buildPlatform().toUtf8() + " 2.0\n"));

    EXPECT_EQ(pack({QStringLiteral("verify"), m_releasePublic, file}).exitCode, 0);
    // The root's public key does not verify a release-key signature.
    EXPECT_EQ(pack({QStringLiteral("verify"), m_rootPublic, file}).exitCode, 1);
    EXPECT_EQ(pack({QStringLiteral("verify"), m_release, file}).exitCode, 1)
        << "a secret key file is no public key";
    // No file argument is a usage error, 2.
    EXPECT_EQ(pack({QStringLiteral("verify"), m_releasePublic}).exitCode, 2);
    // sign without --version is a usage error.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("sign"), m_release, file}).exitCode, 2)
        << "--version is needed";
    EXPECT_EQ(packWithPassphrase({QStringLiteral("sign"), m_releasePublic, file,
                                  QStringLiteral("--version"), QStringLiteral("2")})
                  .exitCode,
              1)
        << "a public key cannot sign";
    // The signature of tamso.upd does not pass for Download.upd.
    const QString other = path(QStringLiteral("Download.upd"));
    // The copied signature still names tamso.upd in its header, so it fails for Download.upd even
    // though the bytes are identical.
    QFile::copy(file, other);
    QFile::copy(file + QStringLiteral(".sig"), other + QStringLiteral(".sig"));
    EXPECT_EQ(pack({QStringLiteral("verify"), m_releasePublic, other}).exitCode, 1);
    // Changed content under the same name fails verification.
    putFile(file, "program bytes, changed");
    EXPECT_EQ(pack({QStringLiteral("verify"), m_releasePublic, file}).exitCode, 1);
    // A program with no signature file fails too.
    QFile::remove(file + QStringLiteral(".sig"));
    EXPECT_EQ(pack({QStringLiteral("verify"), m_releasePublic, file}).exitCode, 1);
}

// Item 20: the client installs a program signed by a release key of the kept keys.json, which
// the root signed.
TEST_F(UpdatePackCli, TheClientInstallsAProgramSignedByAReleaseKeyTheRootVouchesFor) {
    // Publishes keys.json, keys.sig and roots under channel/update.
    const QString channel = path(QStringLiteral("channel"));
    publishReleaseKey(channel);
    const QString programDir = path(QStringLiteral("program"));
    // The installed updater and, next to it under Setting, the pending update that
    // installProgramUpdate should put in its place.
    const QString target = QDir(programDir).filePath(QStringLiteral("Download"));
    const QString update = QDir(programDir).filePath(QStringLiteral("Setting/Download.upd"));
    putFile(target, "updater 1");
    putFile(update, "updater 2");
    // The root public key is installed where the client looks for its trust anchor.
    putFile(trustedKeyFile(programDir), fileBytes(m_rootPublic));
    const InstalledKeyFiles kept = InstalledKeyFiles::in(programDir);
    // Copies the three published key files to the places the client keeps them, as an earlier
    // update would have left them.
    for (const auto& [from, to] : {std::pair(QStringLiteral("keys.json"), kept.keyList),
                                   std::pair(QStringLiteral("keys.sig"), kept.signature),
                                   std::pair(QStringLiteral("roots"), kept.rotations)})
        putFile(to, fileBytes(channel + QStringLiteral("/update/") + from));
    ASSERT_EQ(signProgram(update).exitCode, 0);

    // Signed by the root itself, it is refused: the root only vouches for release keys.
    const QByteArray releaseSignature = fileBytes(update + QStringLiteral(".sig"));
    // Re-signing with the root overwrites the release signature, so it is saved first and restored
    // after the refusal.
    ASSERT_EQ(packWithPassphrase({QStringLiteral("sign"), m_root, update,
                                  QStringLiteral("--version"), QStringLiteral("2")})
                  .exitCode,
              0);
    // Reads the installed key list afresh on each call, checked against the current time.
    const auto keys = [&] {
        return installedReleaseKeys(programDir, QString(), QDateTime::currentDateTimeUtc());
    };
    // The root is in the trust anchor but is not a release key, so its signature is refused.
    EXPECT_EQ(installProgramUpdate(target, QString(), keys()), ProgramUpdateResult::Refused);
    putFile(update + QStringLiteral(".sig"), releaseSignature);
    // With the release signature back, the same files install.
    EXPECT_EQ(installProgramUpdate(target, QString(), keys()), ProgramUpdateResult::Installed);
    EXPECT_EQ(fileBytes(target), "updater 2");
}

TEST_F(UpdatePackCli, PublishesAChannelTheUpdaterApplies) {
    // The publisher's tree is channel/source and the manifest command writes channel/update.
    const QString channel = path(QStringLiteral("channel"));
    const QString source = QDir(channel).filePath(QStringLiteral("source"));
    putFile(source + QStringLiteral("/Data/smphb.mem"), "ranking table");
    putFile(source + QStringLiteral("/Data/code.dat"), "codes");
    // After signing, the source holds four files: the two data files, tamso.upd and tamso.upd.sig,
    // the count the manifest is checked for below.
    putFile(source + QStringLiteral("/Setting/tamso.upd"), "program 2");
    ASSERT_EQ(signProgram(source + QStringLiteral("/Setting/tamso.upd")).exitCode, 0);
    // manifest needs a keys.json naming the release key, so the key is published before it.
    publishReleaseKey(channel);
    const PackRun published = packWithPassphrase({QStringLiteral("manifest"), channel, m_release});
    ASSERT_EQ(published.exitCode, 0) << published.err.toStdString();

    const QString updateDir = QDir(channel).filePath(QStringLiteral("update"));
    const QByteArray manifestBytes = fileBytes(updateDir + QStringLiteral("/manifest.json"));
    const ManifestParseResult parsed = parseManifest(manifestBytes);
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    // A channel's first publication is version 1.
    EXPECT_EQ(parsed.manifest->version, 1);
    // Item 14: valid 30 days unless --expires says otherwise.
    const qint64 days = QDateTime::currentDateTimeUtc().secsTo(parsed.manifest->expires) / 86400;
    EXPECT_TRUE(days == 29 || days == 30) << days;
    ASSERT_EQ(parsed.manifest->files.size(), 4u);
    // Each published file is stored under its SHA-256 name with the source's bytes.
    for (const ManifestEntry& entry : parsed.manifest->files)
        EXPECT_EQ(fileBytes(updateDir + QStringLiteral("/files/") + entry.sha256),
                  fileBytes(QDir(source).filePath(entry.path)))
            << entry.path.toStdString();
    TrustedKeys release;
    release.add(publicKey(m_releasePublic));
    // The manifest signature is over the domain-tagged bytes and verifies with the release key
    // alone.
    EXPECT_TRUE(verifyDetached(
        signedBytes(kManifestDomain, manifestBytes),
        *parseSignature(fileBytes(updateDir + QStringLiteral("/manifest.sig"))), release));

    const QString programDir = path(QStringLiteral("program"));
    // One stale data file exists beforehand; the update must replace it and add the other three.
    putFile(programDir + QStringLiteral("/Data/smphb.mem"), "old ranking");
    PublishedFolderFetcher fetcher(updateDir);
    std::atomic_bool cancel{false};
    // Given only the root, the updater has to fetch and verify keys.json before it can trust the
    // manifest.
    const UpdateOutcome outcome = runUpdate(programDir, rootKeys(), fetcher, cancel);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    for (const ManifestEntry& entry : parsed.manifest->files)
        EXPECT_EQ(fileBytes(QDir(programDir).filePath(entry.path)),
                  fileBytes(QDir(source).filePath(entry.path)));

    // The next publication counts on; an explicit lower version is refused, and so is a
    // manifest signed by the root instead of a release key.
    const PackRun next = packWithPassphrase({QStringLiteral("manifest"), channel, m_release,
                                             QStringLiteral("--expires"), QStringLiteral("2")});
    // With no --version the count goes on from 1 to 2, and the summary line gives the version and
    // file count.
    EXPECT_TRUE(next.out.startsWith("version 2, 4 files, expires ")) << next.out.toStdString();
    // A version below the published one is refused, 1.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("manifest"), channel, m_release,
                                  QStringLiteral("--version"), QStringLiteral("1")})
                  .exitCode,
              1);
    // The root is not listed in keys.json as a release key, so the manifest it would sign is
    // refused.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("manifest"), channel, m_root}).exitCode, 1);
    // Zero days and a non-numeric version are usage errors, 2, not refusals.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("manifest"), channel, m_release,
                                  QStringLiteral("--expires"), QStringLiteral("0")})
                  .exitCode,
              2);
    EXPECT_EQ(packWithPassphrase(
                  {QStringLiteral("manifest"), channel, m_release, QStringLiteral("--version=x")})
                  .exitCode,
              2);
    // None of the failed runs replaced the version 2 manifest with its 2-day expiry.
    const ManifestParseResult last =
        parseManifest(fileBytes(updateDir + QStringLiteral("/manifest.json")));
    EXPECT_EQ(last.manifest->version, 2);
    EXPECT_LE(QDateTime::currentDateTimeUtc().secsTo(last.manifest->expires), 2 * 86400);
}

// Item 20: only the current root signs the next key list; a new root is reached through a
// rotation the old root signed.
TEST_F(UpdatePackCli, RotateSignsTheKeyListWithTheCurrentRootAndMovesToANewOne) {
    const QString channel = path(QStringLiteral("channel"));
    // Reads a file from channel/update.
    const auto updateFile = [&](const char* name) {
        return fileBytes(channel + QStringLiteral("/update/") + QLatin1String(name));
    };
    // Two rotations with the same root: the list reaches version 2 and roots stays empty because
    // the root never changed.
    publishReleaseKey(channel);
    publishReleaseKey(channel);
    const ReleaseKeyListParse second = parseReleaseKeyList(updateFile("keys.json"));
    ASSERT_TRUE(second.list);
    EXPECT_EQ(second.list->version, 2);
    EXPECT_EQ(updateFile("roots"), QByteArray());

    ASSERT_EQ(packWithPassphrase({QStringLiteral("keygen"), path(QStringLiteral("new-root.key")),
                                  path(QStringLiteral("new-root.pub"))})
                  .exitCode,
              0);
    // The current keys.sig was made by the old root, so the new key may not sign the next list.
    const PackRun stranger =
        packWithPassphrase({QStringLiteral("rotate"), channel, path(QStringLiteral("new-root.key")),
                            QStringLiteral("--release"), m_releasePublic});
    EXPECT_EQ(stranger.exitCode, 1);
    EXPECT_TRUE(stranger.err.contains("not signed by this root key")) << stranger.err.toStdString();

    // The old root signs a rotation to the new root into roots, the new root signs the list, and
    // the version goes to 3.
    const PackRun rotated = packWithPassphrase(
        {QStringLiteral("rotate"), channel, m_root, QStringLiteral("--release"), m_releasePublic,
         QStringLiteral("--new-root"), path(QStringLiteral("new-root.key"))});
    ASSERT_EQ(rotated.exitCode, 0) << rotated.err.toStdString();
    // Verification starts from the old root public key and follows roots to the new root before
    // checking keys.sig.
    const VerifiedKeyList verified = verifyKeyList(publicKey(m_rootPublic), updateFile("roots"),
                                                   updateFile("keys.json"), updateFile("keys.sig"));
    ASSERT_TRUE(verified.list) << verified.error.toStdString();
    EXPECT_EQ(verified.root, publicKey(path(QStringLiteral("new-root.pub"))));
    EXPECT_EQ(verified.list->version, 3);
    // From now on only the new root signs.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("rotate"), channel, m_root,
                                  QStringLiteral("--release"), m_releasePublic})
                  .exitCode,
              1);
    // Once rotated, the new root signs the next list.
    EXPECT_EQ(
        packWithPassphrase({QStringLiteral("rotate"), channel, path(QStringLiteral("new-root.key")),
                            QStringLiteral("--release"), m_releasePublic})
            .exitCode,
        0);
    // rotate without --release is a usage error.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("rotate"), channel, m_root}).exitCode, 2)
        << "--release is needed";
}

// keys.json carries its own expiry, 90 days unless --keys-expires says otherwise, and a manifest
// may not outlive the list its key is named in.
TEST_F(UpdatePackCli, RotateGivesTheKeyListItsOwnExpiry) {
    const QString channel = path(QStringLiteral("channel"));
    // Gives a null QDateTime when keys.json does not parse.
    const auto listExpiry = [&] {
        const ReleaseKeyListParse parsed =
            parseReleaseKeyList(fileBytes(channel + QStringLiteral("/update/keys.json")));
        return parsed.list ? parsed.list->expires : QDateTime();
    };
    // Fractional days from now; the 0.01 tolerance below is about 14 minutes.
    const auto daysAhead = [](const QDateTime& when) {
        return double(QDateTime::currentDateTimeUtc().secsTo(when)) / 86400.0;
    };
    publishReleaseKey(channel);
    EXPECT_NEAR(daysAhead(listExpiry()), 90.0, 0.01) << "90 days by default";

    // --keys-expires shortens the list's own lifetime to 10 days.
    const PackRun shorter = packWithPassphrase(
        {QStringLiteral("rotate"), channel, m_root, QStringLiteral("--release"), m_releasePublic,
         QStringLiteral("--keys-expires"), QStringLiteral("10")});
    ASSERT_EQ(shorter.exitCode, 0) << shorter.err.toStdString();
    EXPECT_NEAR(daysAhead(listExpiry()), 10.0, 0.01);
    EXPECT_TRUE(shorter.out.contains("the list until")) << shorter.out.toStdString();

    // A source file is needed so the manifest runs reach the expiry check.
    putFile(channel + QStringLiteral("/source/Data/smphb.mem"), "ranking");
    // A 30-day manifest would outlive the 10-day key list, so it is refused, 1.
    const PackRun outliving =
        packWithPassphrase({QStringLiteral("manifest"), channel, m_release,
                            QStringLiteral("--expires"), QStringLiteral("30")});
    EXPECT_EQ(outliving.exitCode, 1);
    EXPECT_TRUE(outliving.err.contains("keys.json expires at")) << outliving.err.toStdString();
    // Nine days ends before the list does, so it publishes.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("manifest"), channel, m_release,
                                  QStringLiteral("--expires"), QStringLiteral("9")})
                  .exitCode,
              0);
    // Zero and a non-number are usage errors, 2.
    for (const QString& wrong : {QStringLiteral("0"), QStringLiteral("many")})
        EXPECT_EQ(packWithPassphrase({QStringLiteral("rotate"), channel, m_root,
                                      QStringLiteral("--release"), m_releasePublic,
                                      QStringLiteral("--keys-expires"), wrong})
                      .exitCode,
                  2);
}

// A root key is never a release key: rotate refuses to list one (the current root or the new
// one), and the updater refuses a list that does, so a manifest signed by the root never counts.
TEST_F(UpdatePackCli, RotateRefusesARootKeyAsAReleaseKey) {
    const QString channel = path(QStringLiteral("channel"));
    ASSERT_EQ(packWithPassphrase({QStringLiteral("keygen"), path(QStringLiteral("new-root.key")),
                                  path(QStringLiteral("new-root.pub"))})
                  .exitCode,
              0);
    // Each case lists the root as a release key in a different way.
    const struct {
        const char* what;
        QStringList arguments;
    } cases[] = {
        {"the current root", {QStringLiteral("--release"), m_rootPublic}},
        {"the current root beside a release key",
         {QStringLiteral("--release"), m_releasePublic + u',' + m_rootPublic}},
        {"the new root",
         {QStringLiteral("--release"), path(QStringLiteral("new-root.pub")),
          QStringLiteral("--new-root"), path(QStringLiteral("new-root.key"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // No list has been published in this test, so any keys.json afterwards could only come
        // from a refused run.
        const PackRun run = packWithPassphrase(
            QStringList{QStringLiteral("rotate"), channel, m_root} + c.arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("a root key cannot be a release key"))
            << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(channel + QStringLiteral("/update/keys.json")))
            << "nothing is written";
    }

    // A list made by other means that names its root is refused by the updater.
    const std::optional<QByteArray> rootSecret =
        decryptSecretKey(*parseEncryptedSecretKey(fileBytes(m_root)), kPassphrase);
    ASSERT_TRUE(rootSecret);
    // Version 1 with the root as its only release key, valid 30 days.
    ReleaseKeyList list;
    list.version = 1;
    list.keys.push_back({publicKey(m_rootPublic), QDateTime::currentDateTimeUtc().addDays(30)});
    const QByteArray bytes = releaseKeyListJson(list);
    // No rotations and a genuine root signature over the domain-tagged bytes, so the refusal can
    // only come from what the list names.
    const VerifiedKeyList verified =
        verifyKeyList(publicKey(m_rootPublic), QByteArray(), bytes,
                      encodeKeyText(signDetached(signedBytes(kKeyListDomain, bytes), *rootSecret)));
    EXPECT_FALSE(verified.list);
    EXPECT_EQ(verified.error, QStringLiteral("keys.json names the root key as a release key"));
}

// Secret key and passphrase files readable by others are named in a warning; private ones are
// not.
TEST_F(UpdatePackCli, WarnsWhenASecretKeyOrPassphraseFileIsReadableByOthers) {
    const QString program = path(QStringLiteral("tamso.upd"));
    putFile(program, "program 2");
    // Owner read and write only: the private case.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const struct {
        const char* what;
        QFileDevice::Permissions key;
        QFileDevice::Permissions passphrase;
        QStringList named;
    } cases[] = {
        {"both private", owner, owner, {}},
        {"the key readable by its group", owner | QFileDevice::ReadGroup, owner, {m_release}},
        {"the passphrase readable by all",
         owner,
         owner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
         {m_passphrase}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Permissions are set for both files in every case, so no case inherits the previous
        // one's.
        ASSERT_TRUE(QFile::setPermissions(m_release, c.key));
        ASSERT_TRUE(QFile::setPermissions(m_passphrase, c.passphrase));
        // A readable key or passphrase file only warns; signing still succeeds.
        const PackRun run = signProgram(program);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The warning appears exactly when a file is expected to be named.
        EXPECT_EQ(run.err.contains("can be read by other users"), !c.named.isEmpty())
            << run.err.toStdString();
        // The path is followed by a closing quote, so each named file must appear quoted in the
        // warning.
        for (const QString& file : c.named)
            EXPECT_TRUE(run.err.contains(file.toUtf8() + "\" can be read by other users"))
                << run.err.toStdString();
    }
}

#ifdef Q_OS_LINUX
// While tamso-pack holds a key (here: waiting for the passphrase from a FIFO), it can leave no
// core file behind.
TEST_F(UpdatePackCli, NoCoreDumpWhileAKeyIsOpen) {
    const QString fifo = path(QStringLiteral("passphrase.fifo"));
    // A FIFO in place of the passphrase file: tamso-pack blocks opening it for reading until a
    // writer appears, holding the key open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString program = path(QStringLiteral("tamso.upd"));
    putFile(program, "program 2");
    QProcess process;
    // Started directly rather than through pack(), since the test must feed the FIFO while the
    // process runs.
    process.start(QStringLiteral(TAMSO_PACK_PATH),
                  {QStringLiteral("sign"), m_release, program, QStringLiteral("--version"),
                   QStringLiteral("2.0"), QStringLiteral("--passphrase-file"), fifo});
    ASSERT_TRUE(process.waitForStarted());
    // The child's resource limits as the Linux kernel reports them.
    const QString limits = QStringLiteral("/proc/%1/limits").arg(process.processId());
    // It opens the FIFO once the key file is read; the limits are set before that. (A soft limit
    // of 0 alone may be inherited; the hard one is what keeps a core file from being allowed.)
    QByteArray coreLimit;
    // Polls up to 200 times 25 ms, about 5 seconds, until both core limits read 0.
    for (int i = 0; i < 200 && coreLimit != " 0 0 bytes "; ++i) {
        QThread::msleep(25);
        for (const QByteArray& line : fileBytes(limits).split('\n'))
            if (line.startsWith("Max core file size"))
                coreLimit = line.simplified().mid(QByteArray("Max core file size").size()) + ' ';
    }
    EXPECT_EQ(coreLimit, " 0 0 bytes ") << "the soft and hard limits are 0";
    // Opening for writing unblocks tamso-pack; the passphrase then lets signing finish normally.
    QFile writer(fifo);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write(QByteArray(kPassphrase) + '\n');
    writer.close();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}
#endif

TEST_F(UpdatePackCli, TheDemoPublishesItsDataFilesAsASignedChannel) {
    const QString data = path(QStringLiteral("demo"));
    const QString content = path(QStringLiteral("content"));
    // Five funds and forty stocks of demo data in the data folder, published to content as a
    // channel signed from the root key.
    const QStringList demo = {QStringLiteral("demo"),         data,
                              QStringLiteral("--funds"),      QStringLiteral("5"),
                              QStringLiteral("--stocks"),     QStringLiteral("40"),
                              QStringLiteral("--service"),    content,
                              QStringLiteral("--update-key"), m_root};
    // The demo's release key is made beside the root key on the first run.
    QFile::remove(m_release);
    const PackRun run = packWithPassphrase(demo);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The release key the demo made is sealed like a keygen key.
    EXPECT_TRUE(parseEncryptedSecretKey(fileBytes(m_release)));

    const QString updateDir = QDir(content).filePath(QStringLiteral("update"));
    const QByteArray manifestBytes = fileBytes(updateDir + QStringLiteral("/manifest.json"));
    const ManifestParseResult parsed = parseManifest(manifestBytes);
    ASSERT_TRUE(parsed.manifest) << parsed.error.toStdString();
    // Sorted so the check does not depend on manifest order.
    QStringList published;
    for (const ManifestEntry& entry : parsed.manifest->files)
        published << entry.path;
    QStringList written;
    for (const QString& name : QDir(data).entryList(QDir::Files))
        written << QStringLiteral("Data/") + name;
    published.sort();
    // Every file the demo wrote under data must be published as Data/<name>, with nothing else
    // added.
    EXPECT_EQ(published, written) << "every demo data file, and only those";
    // Three name files, eight view tables, two history tables, two follower backtest tables.
    EXPECT_EQ(written.size(), 15);

    const QString programDir = path(QStringLiteral("program"));
    // The root public key is installed under Setting as update.pub.
    putFile(programDir + QStringLiteral("/Setting/update.pub"), fileBytes(m_rootPublic));
    PublishedFolderFetcher fetcher(updateDir);
    std::atomic_bool cancel{false};
    const UpdateOutcome outcome = runUpdate(programDir, rootKeys(), fetcher, cancel);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    // mid(5) strips "Data/" to find the demo's own copy.
    for (const QString& file : written)
        EXPECT_EQ(fileBytes(QDir(programDir).filePath(file)),
                  fileBytes(QDir(data).filePath(file.mid(5))))
            << file.toStdString();

    // Each run publishes one version more, with the same release key.
    const QByteArray releaseKey = fileBytes(m_release);
    // A second run publishes version + 1 and reuses the existing release key instead of making a
    // new one.
    ASSERT_EQ(packWithPassphrase(demo).exitCode, 0);
    EXPECT_EQ(
        parseManifest(fileBytes(updateDir + QStringLiteral("/manifest.json"))).manifest->version,
        parsed.manifest->version + 1);
    EXPECT_EQ(fileBytes(m_release), releaseKey);
    // After the second publication the updater reports Current rather than Updated.
    EXPECT_EQ(runUpdate(programDir, rootKeys(), fetcher, cancel).status, UpdateStatus::Current);
}

TEST_F(UpdatePackCli, TheDemoChecksItsUpdateKeyBeforeWritingAnything) {
    const QString data = path(QStringLiteral("demo"));
    // --update-key without --service is a usage error.
    EXPECT_EQ(
        packWithPassphrase({QStringLiteral("demo"), data, QStringLiteral("--update-key"), m_root})
            .exitCode,
        2)
        << "--update-key needs --service";
    // A public key file cannot be unsealed as the update key.
    EXPECT_EQ(packWithPassphrase({QStringLiteral("demo"), data, QStringLiteral("--service"),
                                  path(QStringLiteral("content")), QStringLiteral("--update-key"),
                                  m_rootPublic})
                  .exitCode,
              1)
        << "a public key is no secret key";
    // No passphrase file and no terminal: the key cannot be opened.
    EXPECT_EQ(pack({QStringLiteral("demo"), data, QStringLiteral("--service"),
                    path(QStringLiteral("content")), QStringLiteral("--update-key"), m_root})
                  .exitCode,
              1)
        << "no passphrase";
    // All three runs failed before creating either folder.
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("content"))));
}

TEST_F(UpdatePackCli, RefusesASourceTheChannelCannotCarry) {
    const QString channel = path(QStringLiteral("channel"));
    const QString source = QDir(channel).filePath(QStringLiteral("source"));
    const QString manifestFile = channel + QStringLiteral("/update/manifest.json");
    const struct {
        const char* what;
        const char* file;
    } cases[] = {
        {"subfolder of Data", "Data/sub/x.mem"},
        {"other folder", "Other/x.mem"},
        {"file at the top", "tamsolet"},
        {"other Setting file", "Setting/update.pub"},
        {"hidden data file", "Data/.x"},
        {"program file without signature", "Setting/Download.upd"},
        {"signature without program file", "Setting/tamso.upd.sig"},
        // Item 16: names every Windows client would fail on.
        {"name differing only in case", "Data/OK.mem"},
        {"device name", "Data/CON"},
        {"device name with an extension", "Data/nul.dat"},
        {"numbered device name", "Data/com1.mem"},
        {"trailing dot", "Data/code."},
    };
    // The key list is published once, so every refusal below comes from the source tree.
    publishReleaseKey(channel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a valid tree with one bad file added, so that file alone is why
        // the run fails.
        QDir(source).removeRecursively();
        putFile(source + QStringLiteral("/Data/ok.mem"), "fine");
        putFile(QDir(source).filePath(QString::fromUtf8(c.file)), "x");
        const PackRun run = packWithPassphrase({QStringLiteral("manifest"), channel, m_release});
        // Refusals go to stderr and leave no manifest.
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(manifestFile)) << "nothing is published";
    }
    // A program file signed by a key that is not a release key of keys.json.
    QDir(source).removeRecursively();
    // Signed by the root, which keys.json does not list as a release key.
    const QString program = source + QStringLiteral("/Setting/Download.upd");
    putFile(program, "updater 2");
    ASSERT_EQ(packWithPassphrase({QStringLiteral("sign"), m_root, program,
                                  QStringLiteral("--version"), QStringLiteral("2")})
                  .exitCode,
              0);
    EXPECT_EQ(packWithPassphrase({QStringLiteral("manifest"), channel, m_release}).exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(manifestFile));
    // A channel folder that does not exist is refused, 1.
    EXPECT_EQ(
        packWithPassphrase({QStringLiteral("manifest"), path(QStringLiteral("missing")), m_release})
            .exitCode,
        1);
}

// Item 16: a version no later publication could follow is refused before anything is written.
TEST_F(UpdatePackCli, RefusesAVersionNoLaterPublicationCouldFollow) {
    const QString channel = path(QStringLiteral("channel"));
    putFile(channel + QStringLiteral("/source/Data/ok.mem"), "fine");
    publishReleaseKey(channel);
    const QString manifestFile = channel + QStringLiteral("/update/manifest.json");
    const auto publish = [&](const QStringList& extra) {
        return packWithPassphrase(QStringList{QStringLiteral("manifest"), channel, m_release} +
                                  extra);
    };

    // The first value is the largest qint64 and the second is 2^53; both are refused before
    // anything is written.
    for (const char* version : {"9223372036854775807", "9007199254740992"}) {
        const PackRun run = publish({QStringLiteral("--version"), QString::fromLatin1(version)});
        EXPECT_EQ(run.exitCode, 1) << version;
        EXPECT_TRUE(run.err.contains("no room for a later publication")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(manifestFile)) << version;
    }

    // 9007199254740990 is accepted, and the next run counts on to 9007199254740991, 2^53 − 1.
    ASSERT_EQ(publish({QStringLiteral("--version"), QStringLiteral("9007199254740990")}).exitCode,
              0);
    EXPECT_TRUE(publish({}).out.startsWith("version 9007199254740991, 1 files"));
    const QByteArray highest = fileBytes(manifestFile);
    // Counting on once more is refused, and the last manifest stays as it was.
    const PackRun stuck = publish({});
    EXPECT_EQ(stuck.exitCode, 1);
    EXPECT_TRUE(stuck.err.contains("leaves no room")) << stuck.err.toStdString();
    EXPECT_EQ(fileBytes(manifestFile), highest);
}

} // namespace
