#include "fakechannel.h"
#include "platform/filefixtures.h"
#include "update/appliedversion.h"
#include "update/signingkeys.h"
#include "update/trustedkeys.h"
#include "update/updaterun.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tamso;
using tamso::test::FakeChannel;
using tamso::test::fileBytes;
using tamso::test::putFile;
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
        m_channel.publish(publication(), 5, trustedKeyPair().secretKey);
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
    QStringList expectedFetches = {QString(), QStringLiteral("upd/manifest.sig")};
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
    EXPECT_EQ(m_channel.fetched, (QStringList{QString(), QStringLiteral("upd/manifest.sig")}));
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
             m_channel.setManifest(QByteArray(5 * 1024 * 1024, ' '), trustedKeyPair().secretKey);
         },
         UpdateStatus::Refused, UpdateProblem::ManifestInvalid},
        {"signed but not a manifest",
         [&] { m_channel.setManifest("{\"channel\":\"tamsolet\"}", trustedKeyPair().secretKey); },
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
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestSignature);
}

TEST_F(UpdateRunTest, RefusesAManifestOlderThanTheOneAppliedLast) {
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    FakeChannel older;
    older.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 4,
                  trustedKeyPair().secretKey);
    m_channel = older;
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestOutdated);
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 5);

    FakeChannel same;
    same.publish({{QStringLiteral("Data/smphb.mem"), "republished"}}, 5,
                 trustedKeyPair().secretKey);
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
    empty.publish({}, 9, trustedKeyPair().secretKey);
    m_channel = empty;
    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome.status, UpdateStatus::Current);
    EXPECT_EQ(readAppliedVersion(m_dir.path()), 9);
}

} // namespace
