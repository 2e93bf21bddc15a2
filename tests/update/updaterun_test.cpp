#include "fakechannel.h"
#include "platform/filefixtures.h"
#include "update/appliedversion.h"
#include "update/channelkeys.h"
#include "update/rootrotation.h"
#include "update/signingdomain.h"
#include "update/signingkeys.h"
#include "update/trustedkeys.h"
#include "update/updaterun.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamso;
using tamso::test::daysFromNow;
using tamso::test::FakeChannel;
using tamso::test::fileBytes;
using tamso::test::manifestOf;
using tamso::test::publishedKeysOf;
using tamso::test::putFile;
using tamso::test::releaseKeyPair;
using tamso::test::signatureText;
using tamso::test::strangerKeyPair;
using tamso::test::treeOf;
using tamso::test::trustedKeyPair;

namespace {

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_keys.add(trustedKeyPair().publicKey);
        putFile(path(QStringLiteral("Data/smphb.mem")), "old ranking");
        putFile(path(QStringLiteral("Data/code.dat")), "codes");
        putFile(path(QStringLiteral("Data/keep.txt")), "not in the manifest");
        m_channel.publish(publication(), 5, releaseKeyPair().secretKey);
    }

    // The files of the publication most tests use: one changed and one new data file, one
    // unchanged, and a program update with its signature.
    static std::vector<std::pair<QString, QByteArray>> publication() {
        return {{QStringLiteral("Data/smphb.mem"), "new ranking, longer than before"},
                {QStringLiteral("Data/code.dat"), "codes"},
                {QStringLiteral("Data/smcg.mem"), "a new table"},
                {QStringLiteral("Setting/tamso.upd"), "program 2"},
                {QStringLiteral("Setting/tamso.upd.sig"), "signature text\n"}};
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    UpdateOutcome run(const UpdateObserver& observer = {}) {
        m_channel.fetched.clear();
        return runUpdate(m_dir.path(), m_keys, m_channel, m_cancel, observer);
    }
    // Runs an update that must change nothing at all in the program directory.
    void expectNothingChanged(UpdateStatus status, UpdateProblem problem) {
        const auto before = treeOf(m_dir.path());
        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome.status, status) << outcome.detail.toStdString();
        EXPECT_EQ(outcome.problem, problem) << outcome.detail.toStdString();
        EXPECT_FALSE(outcome.detail.isEmpty());
        EXPECT_EQ(treeOf(m_dir.path()), before);
    }

    QTemporaryDir m_dir;
    TrustedKeys m_keys;
    FakeChannel m_channel;
    std::atomic_bool m_cancel{false};
};

TEST_F(UpdateRunTest, FetchesOnlyChangedFilesAndPutsThemAllInPlace) {
    std::vector<ManifestEntry> planned;
    int verified = 0;
    qint64 lastReceived = 0;
    UpdateObserver observer;
    observer.planned = [&](const std::vector<ManifestEntry>& files) { planned = files; };
    observer.progress = [&](int, qint64 received, qint64) { lastReceived = received; };
    observer.verified = [&](int) { ++verified; };

    const UpdateOutcome outcome = run(observer);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    EXPECT_EQ(outcome.manifestVersion, 5);
    const QStringList changed = {QStringLiteral("Data/smphb.mem"), QStringLiteral("Data/smcg.mem"),
                                 QStringLiteral("Setting/tamso.upd"),
                                 QStringLiteral("Setting/tamso.upd.sig")};
    EXPECT_EQ(outcome.updatedPaths, changed);
    ASSERT_EQ(planned.size(), 4u);
    EXPECT_EQ(verified, 4);
    EXPECT_EQ(lastReceived, planned.back().size);

    for (const auto& [relative, content] : publication())
        EXPECT_EQ(fileBytes(path(relative)), content) << relative.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/keep.txt"))), "not in the manifest");
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 5);
    QStringList expectedFetches =
        FakeChannel::keyUrls() + QStringList{QString(), QStringLiteral("upd/manifest.sig")};
    for (const ManifestEntry& entry : planned)
        expectedFetches.append(entry.url);
    EXPECT_EQ(m_channel.fetched, expectedFetches) << "the unchanged code.dat is not fetched";

    QStringList dataEntries =
        QDir(path(QStringLiteral("Data")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    dataEntries.sort();
    EXPECT_EQ(dataEntries, (QStringList{QStringLiteral("code.dat"), QStringLiteral("keep.txt"),
                                        QStringLiteral("smcg.mem"), QStringLiteral("smphb.mem")}))
        << "no staging folder, journal or lock is left";
}

TEST_F(UpdateRunTest, AnUpToDateDirectoryFetchesNothingBeyondTheManifest) {
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    const auto before = treeOf(m_dir.path());
    const UpdateOutcome again = run();
    EXPECT_EQ(again.status, UpdateStatus::Current) << again.detail.toStdString();
    EXPECT_TRUE(again.updatedPaths.isEmpty());
    const QStringList keysAndManifest =
        FakeChannel::keyUrls() + QStringList{QString(), QStringLiteral("upd/manifest.sig")};
    EXPECT_EQ(m_channel.fetched, keysAndManifest);
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(UpdateRunTest, RefusesAManifestWithoutATrustedSignature) {
    const QByteArray manifest = m_channel.resources.value(QString());
    const struct {
        const char* what;
        std::function<void()> spoil;
        UpdateStatus status;
        UpdateProblem problem;
    } cases[] = {
        {"signed by a stranger",
         [&] { m_channel.setManifest(manifest, strangerKeyPair().secretKey); },
         UpdateStatus::Refused, UpdateProblem::ManifestSignature},
        {"manifest changed after signing",
         [&] {
             m_channel.resources[QString()] =
                 QByteArray(manifest).replace("\"version\": 5", "\"version\": 6");
         },
         UpdateStatus::Refused, UpdateProblem::ManifestSignature},
        {"signature damaged",
         [&] { m_channel.resources[QStringLiteral("upd/manifest.sig")] = "bm90IGEgc2ln\n"; },
         UpdateStatus::Refused, UpdateProblem::ManifestSignature},
        {"signature missing",
         [&] { m_channel.resources.remove(QStringLiteral("upd/manifest.sig")); },
         UpdateStatus::Failed, UpdateProblem::ManifestUnavailable},
        {"manifest missing", [&] { m_channel.resources.remove(QString()); }, UpdateStatus::Failed,
         UpdateProblem::ManifestUnavailable},
        {"manifest huge",
         [&] {
             m_channel.setManifest(QByteArray(5 * 1024 * 1024, ' '), releaseKeyPair().secretKey);
         },
         UpdateStatus::Refused, UpdateProblem::ManifestInvalid},
        {"signed but not a manifest",
         [&] { m_channel.setManifest("{\"channel\":\"tamsolet\"}", releaseKeyPair().secretKey); },
         UpdateStatus::Refused, UpdateProblem::ManifestInvalid},
    };
    const auto resources = m_channel.resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.resources = resources;
        c.spoil();
        expectNothingChanged(c.status, c.problem);
    }
}

TEST_F(UpdateRunTest, NoKeyTrustedMeansNothingIsApplied) {
    m_keys = TrustedKeys();
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);
}

TEST_F(UpdateRunTest, RefusesAManifestOlderThanTheOneAppliedLast) {
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    FakeChannel older;
    older.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 4,
                  releaseKeyPair().secretKey);
    m_channel = older;
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestOutdated);
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 5);

    FakeChannel same;
    same.publish({{QStringLiteral("Data/smphb.mem"), "republished"}}, 5,
                 releaseKeyPair().secretKey);
    m_channel = same;
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "the same version may be applied again";
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smphb.mem"))), "republished");
}

TEST_F(UpdateRunTest, ADamagedVersionRecordDoesNotBlockUpdates) {
    putFile(appliedVersionFile(m_dir.path()), "not a number");
    EXPECT_EQ(run().status, UpdateStatus::Updated);
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 5);
}

TEST_F(UpdateRunTest, AnyFileThatDoesNotArriveAsPromisedLeavesEverythingAsItWas) {
    const QString newTable = m_channel.urlOf("a new table");
    const QString program = m_channel.urlOf("program 2");
    const struct {
        const char* what;
        std::function<void()> spoil;
        UpdateStatus status;
        UpdateProblem problem;
    } cases[] = {
        {"tampered, same size", [&] { m_channel.resources[newTable] = "a new tabl!"; },
         UpdateStatus::Refused, UpdateProblem::FileMismatch},
        {"longer than promised", [&] { m_channel.resources[newTable] += "and more"; },
         UpdateStatus::Refused, UpdateProblem::FileMismatch},
        {"cut short", [&] { m_channel.resources[program].chop(1); }, UpdateStatus::Refused,
         UpdateProblem::FileMismatch},
        {"server fails", [&] { m_channel.failAt = program; }, UpdateStatus::Failed,
         UpdateProblem::FileUnavailable},
        {"cancelled while a file arrives",
         [&] {
             m_channel.cancelAt = program;
             m_channel.cancelFlag = &m_cancel;
         },
         UpdateStatus::Cancelled, UpdateProblem::Cancelled},
        {"cancelled before", [&] { m_cancel = true; }, UpdateStatus::Cancelled,
         UpdateProblem::Cancelled},
    };
    const auto resources = m_channel.resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.resources = resources;
        m_channel.failAt.reset();
        m_channel.cancelAt.reset();
        m_cancel = false;
        c.spoil();
        expectNothingChanged(c.status, c.problem);
    }
}

TEST_F(UpdateRunTest, ASecondUpdaterWaitsForTheFirst) {
    QLockFile held(path(QStringLiteral("Data/.update-lock")));
    ASSERT_TRUE(held.tryLock(0));
    const auto before = treeOf(m_dir.path());
    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome.status, UpdateStatus::Failed);
    EXPECT_EQ(outcome.problem, UpdateProblem::Busy);
    EXPECT_TRUE(m_channel.fetched.isEmpty());
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(UpdateRunTest, RemovesWhatAKilledDownloadLeftBehind) {
    putFile(path(QStringLiteral("Data/.staging-Ab12Cd/new/smphb.mem")), "half a downl");
    putFile(path(QStringLiteral("Setting/.staging-Xy34Zw/new/tamso.upd")), "half");
    const UpdateOutcome outcome = run();
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Data/.staging-Ab12Cd"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Setting/.staging-Xy34Zw"))));
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smphb.mem"))), "new ranking, longer than before");
}

TEST_F(UpdateRunTest, AnEmptyPublicationIsCurrentAndRecordsItsVersion) {
    FakeChannel empty;
    empty.publish({}, 9, releaseKeyPair().secretKey);
    m_channel = empty;
    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome.status, UpdateStatus::Current);
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 9);
}

// Item 14: a manifest past its signed expiry is refused, so an old channel cannot be served
// forever.
TEST_F(UpdateRunTest, RefusesAnExpiredManifest) {
    m_channel.setManifest(manifestJson(manifestOf(publication(), 5, daysFromNow(-1))),
                          releaseKeyPair().secretKey);
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestExpired);
    m_channel.setManifest(manifestJson(manifestOf(publication(), 5, daysFromNow(1))),
                          releaseKeyPair().secretKey);
    EXPECT_EQ(run().status, UpdateStatus::Updated);
}

// Item 20: the manifest counts only when signed by a release key that keys.json, signed by the
// trusted root, vouches for now; every signature covers its own domain.
TEST_F(UpdateRunTest, AcceptsAManifestOnlyFromAReleaseKeyTheRootVouchesFor) {
    const QByteArray manifest = m_channel.resources.value(QString());
    const QByteArray release = releaseKeyPair().publicKey;
    const struct {
        const char* what;
        std::function<void()> spoil;
        UpdateProblem problem;
    } cases[] = {
        {"keys.json signed by a stranger, not the root",
         [&] { m_channel.setKeys(publishedKeysOf(strangerKeyPair().secretKey, {release})); },
         UpdateProblem::KeysRefused},
        {"keys.json signed by the release key itself",
         [&] { m_channel.setKeys(publishedKeysOf(releaseKeyPair().secretKey, {release})); },
         UpdateProblem::KeysRefused},
        {"keys.json changed after signing",
         [&] {
             m_channel.resources[QLatin1String(kReleaseKeysUrl)].replace("\"version\": 1",
                                                                         "\"version\": 7");
         },
         UpdateProblem::KeysRefused},
        {"keys.json signed without its domain",
         [&] {
             const QByteArray list = m_channel.resources.value(QLatin1String(kReleaseKeysUrl));
             m_channel.resources[QLatin1String(kReleaseKeysSignatureUrl)] =
                 signatureText(list, trustedKeyPair().secretKey);
         },
         UpdateProblem::KeysRefused},
        {"roots file damaged",
         [&] { m_channel.resources[QLatin1String(kRootRotationsUrl)] = "not a rotation\n"; },
         UpdateProblem::KeysRefused},
        {"keys.json missing", [&] { m_channel.resources.remove(QLatin1String(kReleaseKeysUrl)); },
         UpdateProblem::ManifestUnavailable},
        {"manifest signed by the root, not a release key",
         [&] { m_channel.setManifest(manifest, trustedKeyPair().secretKey); },
         UpdateProblem::ManifestSignature},
        {"manifest signed by a release key that expired",
         [&] {
             m_channel.setKeys(
                 publishedKeysOf(trustedKeyPair().secretKey, {release}, 1, daysFromNow(-1)));
         },
         UpdateProblem::ManifestSignature},
        {"manifest signed without its domain",
         [&] {
             m_channel.resources[QLatin1String(kManifestSignatureUrl)] =
                 signatureText(manifest, releaseKeyPair().secretKey);
         },
         UpdateProblem::ManifestSignature},
        {"manifest signed with the keys.json domain",
         [&] {
             m_channel.resources[QLatin1String(kManifestSignatureUrl)] =
                 signatureText(signedBytes(kKeyListDomain, manifest), releaseKeyPair().secretKey);
         },
         UpdateProblem::ManifestSignature},
    };
    const auto resources = m_channel.resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.resources = resources;
        c.spoil();
        const auto before = treeOf(m_dir.path());
        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome.problem, c.problem) << outcome.detail.toStdString();
        EXPECT_NE(outcome.status, UpdateStatus::Updated);
        EXPECT_EQ(treeOf(m_dir.path()), before);
    }
}

// Item 20: a new root is accepted only through a rotation signed by the current root; the
// program then trusts the new root (Setting/update.pub) and keeps the keys for the client.
TEST_F(UpdateRunTest, FollowsARootRotationSignedByTheCurrentRoot) {
    const SigningKeyPair newRoot = generateSigningKeyPair();
    const RootRotation rotation = signRootRotation(newRoot.publicKey, trustedKeyPair().secretKey);
    const RootRotation forged = signRootRotation(newRoot.publicKey, strangerKeyPair().secretKey);

    m_channel.setKeys(publishedKeysOf(newRoot.secretKey, {releaseKeyPair().publicKey}, 1,
                                      tamso::test::farFuture(), {forged}));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);

    const tamso::test::PublishedKeys rotated =
        publishedKeysOf(newRoot.secretKey, {releaseKeyPair().publicKey}, 1,
                        tamso::test::farFuture(), {forged, rotation});
    m_channel.setKeys(rotated);
    const UpdateOutcome outcome = run();
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    EXPECT_EQ(fileBytes(trustedKeyFile(m_dir.path())), encodeKeyText(newRoot.publicKey));
    const InstalledKeyFiles kept = InstalledKeyFiles::in(m_dir.path());
    EXPECT_EQ(fileBytes(kept.keyList), rotated.keyList);
    EXPECT_EQ(fileBytes(kept.signature), rotated.signature);
    EXPECT_EQ(fileBytes(kept.rotations), rotated.rotations);
    const TrustedKeys clientKeys =
        installedReleaseKeys(m_dir.path(), QString(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(clientKeys.keys(), QList<QByteArray>{releaseKeyPair().publicKey});
}

// Item 20: a key list older than the one accepted before (which may name a retired key) is
// refused; a damaged kept list fails closed.
TEST_F(UpdateRunTest, RefusesAKeyListOlderThanTheOneKeptBefore) {
    const QByteArray release = releaseKeyPair().publicKey;
    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 2));
    ASSERT_EQ(run().status, UpdateStatus::Updated);

    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 1));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);
    m_channel.setKeys(
        publishedKeysOf(trustedKeyPair().secretKey, {release, strangerKeyPair().publicKey}, 2));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);

    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 3));
    putFile(InstalledKeyFiles::in(m_dir.path()).keyList, "{damaged");
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRecordDamaged);
}

} // namespace
