/*
 * Runs whole updates with runUpdate against a FakeChannel that serves a signed key list, a signed
 * manifest and file contents, into a temporary program directory. The UpdateRunTest fixture trusts
 * the root key, writes three data files and publishes version 5 signed by the release key. Each
 * test then spoils one thing: a channel resource, the trusted keys, the version record or the
 * directory itself. It checks the outcome's status and problem and, through treeOf snapshots, that
 * a refused or failed run leaves every file as it was. Fetch lists are compared in order: the key
 * URLs, the empty URL of the manifest, its signature, then each planned file.
 */
#include "fakechannel.h"
#include "platform/filefixtures.h"
#include "update/appliedversion.h"
#include "update/channelkeys.h"
#include "update/rootrotation.h"
#include "update/sha256.h"
#include "update/signingdomain.h"
#include "update/signingkeys.h"
#include "update/trustedkeys.h"
#include "update/updaterun.h"
#include "update/utctime.h"

#include <QDir>
#include <QFileInfo>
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

// Each test gets a fresh temporary directory, key set and channel. A test that needs another
// publication assigns a whole new FakeChannel to m_channel, so the channel's resources are
// replaced together.
class UpdateRunTest : public ::testing::Test {
protected:
    // The root goes into m_keys before anything else. The channel's keys.json is signed by that
    // root and vouches for the release key, which signs the manifest published here.
    void SetUp() override {
        m_keys.add(trustedKeyPair().publicKey);
        // The content differs from the publication, so this file is planned and fetched. code.dat
        // matches the published bytes and is skipped. keep.txt is absent from the manifest and
        // must survive untouched.
        putFile(path(QStringLiteral("Data/smphb.mem")), "old ranking");
        putFile(path(QStringLiteral("Data/code.dat")), "codes");
        putFile(path(QStringLiteral("Data/keep.txt")), "not in the manifest");
        // Version 5 is the number later tests measure against: version 4 is outdated, and another
        // version-5 manifest is a replay.
        m_channel.publish(publication(), 5, releaseKeyPair().secretKey);
    }

    // The files of the publication most tests use: one changed and one new data file, one
    // unchanged, and a program update with its signature.
    static std::vector<std::pair<QString, QByteArray>> publication() {
        // Minus the unchanged code.dat, these entries in this order are what outcome.updatedPaths
        // is compared with, so the plan keeps the manifest's order.
        return {{QStringLiteral("Data/smphb.mem"), "new ranking, longer than before"},
                {QStringLiteral("Data/code.dat"), "codes"},
                {QStringLiteral("Data/smcg.mem"), "a new table"},
                {QStringLiteral("Setting/tamso.upd"), "program 2"},
                {QStringLiteral("Setting/tamso.upd.sig"), "signature text\n"}};
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    // The recorded version; -1 when there is no usable record.
    qint64 appliedVersion() const {
        // A missing, damaged or otherwise unusable record maps to -1, so "no record" never reads
        // as a real version.
        const AppliedVersionRecord record = readAppliedVersion(m_dir.path());
        return record.state == AppliedVersionRecord::State::Recorded ? record.applied.version : -1;
    }
    UpdateOutcome run(const UpdateObserver& observer = {}) {
        // Clearing the fetch log first makes m_channel.fetched hold exactly this run's requests.
        // Tests that call runUpdate directly must clear it themselves.
        m_channel.fetched.clear();
        return runUpdate(m_dir.path(), m_keys, m_channel, m_cancel, observer);
    }
    // Runs an update that must change nothing at all in the program directory.
    void expectNothingChanged(UpdateStatus status, UpdateProblem problem) {
        // treeOf covers the whole directory, so any leftover staging folder, journal, lock or
        // rewritten record would make the later comparison fail.
        const auto before = treeOf(m_dir.path());
        const UpdateOutcome outcome = run();
        EXPECT_EQ(outcome.status, status) << outcome.detail.toStdString();
        EXPECT_EQ(outcome.problem, problem) << outcome.detail.toStdString();
        // Every refusal or failure must carry an explanation in detail, not only a status and
        // problem code.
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
    // The callbacks only record: planned keeps the last plan, progress keeps the latest received
    // count, and verified counts one call per checked file.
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
    // The last progress report equals the size of the last planned file, "signature text\n" (15
    // bytes), not the sum of all four files. So the received count restarts for each file.
    EXPECT_EQ(lastReceived, planned.back().size);

    // Every published file, the skipped code.dat included, must end up with exactly the published
    // bytes.
    for (const auto& [relative, content] : publication())
        EXPECT_EQ(fileBytes(path(relative)), content) << relative.toStdString();
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/keep.txt"))), "not in the manifest");
    EXPECT_EQ(appliedVersion(), 5);
    // The fetch order is the key URLs, the manifest at the empty URL, its signature, then each
    // planned entry's URL in plan order. code.dat's URL is absent because its content already
    // matched.
    QStringList expectedFetches =
        FakeChannel::keyUrls() + QStringList{QString(), QStringLiteral("upd/manifest.sig")};
    for (const ManifestEntry& entry : planned)
        expectedFetches.append(entry.url);
    EXPECT_EQ(m_channel.fetched, expectedFetches) << "the unchanged code.dat is not fetched";

    // Listing with QDir::Hidden makes dot entries such as .staging-*, .update-journal or
    // .update-lock show up if the run left any behind.
    QStringList dataEntries =
        QDir(path(QStringLiteral("Data")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    dataEntries.sort();
    EXPECT_EQ(dataEntries, (QStringList{QStringLiteral("code.dat"), QStringLiteral("keep.txt"),
                                        QStringLiteral("smcg.mem"), QStringLiteral("smphb.mem")}))
        << "no staging folder, journal or lock is left";
}

// Where a package manager owns the program files, an update brings the data files only: the
// program update and its signature are neither fetched nor written.
TEST_F(UpdateRunTest, DataOnlyLeavesTheProgramFilesOut) {
    std::vector<ManifestEntry> planned;
    UpdateObserver observer;
    observer.planned = [&](const std::vector<ManifestEntry>& files) { planned = files; };
    m_channel.fetched.clear();
    // This calls runUpdate directly with UpdateScope::DataOnly instead of run(), which is why the
    // fetch log is cleared by hand just above.
    const UpdateOutcome outcome =
        runUpdate(m_dir.path(), m_keys, m_channel, m_cancel, observer, UpdateScope::DataOnly);
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    const QStringList changed = {QStringLiteral("Data/smphb.mem"), QStringLiteral("Data/smcg.mem")};
    EXPECT_EQ(outcome.updatedPaths, changed);
    EXPECT_EQ(planned.size(), 2u);
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smcg.mem"))), "a new table");
    // The fixture never creates Setting, so these files would only exist if the run had written
    // the program update despite the data-only scope.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Setting/tamso.upd"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Setting/tamso.upd.sig"))));
    // The version is still recorded although two manifest entries were skipped, so a later run
    // sees version 5 as applied.
    EXPECT_EQ(appliedVersion(), 5);
    // Checking for the substring covers both the program and its .sig URL.
    for (const QString& url : m_channel.fetched)
        EXPECT_FALSE(url.contains(QStringLiteral("tamso.upd"))) << url.toStdString();
}

TEST_F(UpdateRunTest, AnUpToDateDirectoryFetchesNothingBeyondTheManifest) {
    // The first run applies version 5. The second run must then find every file matching and
    // report Current.
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    const auto before = treeOf(m_dir.path());
    const UpdateOutcome again = run();
    EXPECT_EQ(again.status, UpdateStatus::Current) << again.detail.toStdString();
    EXPECT_TRUE(again.updatedPaths.isEmpty());
    const QStringList keysAndManifest =
        FakeChannel::keyUrls() + QStringList{QString(), QStringLiteral("upd/manifest.sig")};
    // An up-to-date directory still costs the key and manifest requests, since the manifest
    // decides that nothing changed, but no file URL is requested.
    EXPECT_EQ(m_channel.fetched, keysAndManifest);
    // An unchanged tree also means the version record was not rewritten on a Current run.
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(UpdateRunTest, RefusesAManifestWithoutATrustedSignature) {
    // The resources map is keyed by URL, and the empty QString key holds the manifest bytes.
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
             // The bytes change but the old signature stays. This is reported as a signature
             // problem, so the signature is checked before the version 6 inside is ever read.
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
             // A 5 MiB manifest signed by a valid release key is still refused as invalid: a
             // trusted signature alone does not make bytes a manifest.
             m_channel.setManifest(QByteArray(5 * 1024 * 1024, ' '), releaseKeyPair().secretKey);
         },
         UpdateStatus::Refused, UpdateProblem::ManifestInvalid},
        {"signed but not a manifest",
         [&] { m_channel.setManifest("{\"channel\":\"tamsolet\"}", releaseKeyPair().secretKey); },
         UpdateStatus::Refused, UpdateProblem::ManifestInvalid},
    };
    // The pristine resources are saved once and restored before each case, so one case's spoiling
    // never leaks into the next. The directory needs no reset because each case checks it stayed
    // unchanged.
    const auto resources = m_channel.resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.resources = resources;
        c.spoil();
        expectNothingChanged(c.status, c.problem);
    }
}

TEST_F(UpdateRunTest, NoKeyTrustedMeansNothingIsApplied) {
    // With no trusted root, keys.json cannot be verified at all, so the release key and the
    // manifest are never accepted.
    m_keys = TrustedKeys();
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);
}

TEST_F(UpdateRunTest, RefusesAManifestOlderThanTheOneAppliedLast) {
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    // Version 4 is correctly signed by the vouched-for release key. Only its age relative to the
    // recorded 5 makes it unacceptable.
    FakeChannel older;
    older.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 4,
                  releaseKeyPair().secretKey);
    m_channel = older;
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestOutdated);
    // The refused run must not lower or rewrite the record.
    EXPECT_EQ(appliedVersion(), 5);
}

// Item 15: a manifest of the applied version with other bytes is a replay, not a repair.
TEST_F(UpdateRunTest, RefusesAnotherManifestOfTheVersionAppliedLast) {
    // The copy is taken before the first run so its manifest bytes can be hashed and served again
    // later.
    const FakeChannel original = m_channel;
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    const AppliedVersionRecord record = readAppliedVersion(m_dir.path());
    ASSERT_EQ(record.state, AppliedVersionRecord::State::Recorded);
    // The record stores the SHA-256 hex digest of the exact manifest bytes served at the empty
    // URL.
    EXPECT_EQ(record.applied.manifestSha256,
              digestHex(sha256(original.resources.value(QString()))));

    FakeChannel replayed;
    // A different manifest carrying the already-applied version 5: same version, other digest.
    replayed.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 5,
                     releaseKeyPair().secretKey);
    m_channel = replayed;
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestReplayed);

    // Serving the original bytes again gives a matching digest, so the same version is accepted
    // once more.
    m_channel = original;
    putFile(path(QStringLiteral("Data/smcg.mem")), "damaged");
    // The damaged file is fetched again because change detection compares file contents with the
    // manifest, not just the recorded version.
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "the same manifest repairs a damaged file";
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smcg.mem"))), "a new table");
}

// A record of an earlier updater holds the version alone: the first manifest of that version is
// taken, and its digest recorded from then on.
TEST_F(UpdateRunTest, ARecordWithoutADigestTakesTheFirstManifestOfItsVersion) {
    // A record holding only the version parses with an empty digest (see the parse test below).
    // The run accepts this channel's version-5 manifest and then writes its digest.
    putFile(appliedVersionFile(m_dir.path()), "5\n");
    ASSERT_EQ(run().status, UpdateStatus::Updated);
    EXPECT_EQ(readAppliedVersion(m_dir.path()).applied.manifestSha256,
              digestHex(sha256(m_channel.resources.value(QString()))));
    FakeChannel replayed;
    replayed.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 5,
                     releaseKeyPair().secretKey);
    m_channel = replayed;
    // Once the digest is recorded, a different version-5 manifest is a replay, just as with a full
    // record.
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestReplayed);
}

// Item 15: a record that cannot be read could hide any version, so nothing is applied until it is
// removed; no record at all is a fresh install and takes the channel as it is.
TEST_F(UpdateRunTest, ADamagedVersionRecordFailsClosed) {
    // Each case leaves a record that exists but cannot be parsed. "cut short" lacks the newline
    // the parser requires, "damaged digest" has 64 characters that are not hex, and "a folder" is
    // a directory at the record's path.
    const QString record = appliedVersionFile(m_dir.path());
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"not a number", [&] { putFile(record, "not a number"); }},
        {"empty", [&] { putFile(record, QByteArray()); }},
        {"cut short", [&] { putFile(record, "5"); }},
        {"damaged digest", [&] { putFile(record, "5\n" + QByteArray(64, 'z') + '\n'); }},
        {"a folder", [&] { QDir().mkpath(record); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing Setting clears the previous case's damage, the folder case included, before the
        // next damage is written.
        QDir(path(QStringLiteral("Setting"))).removeRecursively();
        c.damage();
        expectNothingChanged(UpdateStatus::Refused, UpdateProblem::VersionRecordDamaged);
        // An empty fetch log shows the record is checked before even the key list is requested.
        EXPECT_TRUE(m_channel.fetched.isEmpty()) << "refused before fetching anything";
    }
    // With Setting gone there is no record at all, which the run treats as a fresh install and
    // accepts version 5.
    QDir(path(QStringLiteral("Setting"))).removeRecursively();
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "no record: a fresh install";
    EXPECT_EQ(appliedVersion(), 5);
}

// The text form is the version, a newline, 64 lowercase hex digits and a newline. The parser
// accepts only what the writer produces.
TEST(AppliedVersionText, ReadsOnlyTheRecordsItWrites) {
    const QString digest = QString(64, u'a');
    const AppliedVersion applied{12, digest};
    EXPECT_EQ(appliedVersionText(applied), "12\n" + digest.toLatin1() + '\n');
    EXPECT_EQ(parseAppliedVersion(appliedVersionText(applied)), applied);
    // A version line alone is accepted with an empty digest; this is the form read in the
    // digest-less record test above.
    EXPECT_EQ(parseAppliedVersion("7\n"), (AppliedVersion{7, QString()}));
    // The largest qint64 parses, while the next number up (listed among the damaged) is refused
    // instead of wrapping.
    EXPECT_EQ(parseAppliedVersion("9223372036854775807\n"),
              (AppliedVersion{9223372036854775807LL, QString()}));
    // Refused forms include: no trailing newline, leading zero, sign, spaces, exponent, overflow,
    // blank or extra lines, uppercase hex, missing final newline, and CRLF line ends.
    const QByteArray hex(64, 'a');
    for (const QByteArray& damaged :
         {QByteArray(), QByteArray("\n"), QByteArray("12"), QByteArray("012\n"),
          QByteArray("+12\n"), QByteArray("-1\n"), QByteArray(" 12\n"), QByteArray("12 \n"),
          QByteArray("1e3\n"), QByteArray("9223372036854775808\n"), QByteArray("12\n\n"),
          QByteArray("12\nabc\n"), "12\n" + hex.toUpper() + '\n', "12\n" + hex,
          "12\n" + hex + "\nx\n", "12\r\n" + hex + '\n'})
        EXPECT_EQ(parseAppliedVersion(damaged), std::nullopt) << damaged.toStdString();
}

TEST_F(UpdateRunTest, AnyFileThatDoesNotArriveAsPromisedLeavesEverythingAsItWas) {
    // urlOf looks up the URL that serves the given content, so the cases can spoil one specific
    // file.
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
             // The channel raises m_cancel itself while serving the program file, simulating a
             // cancel that arrives mid-download.
             m_channel.cancelAt = program;
             m_channel.cancelFlag = &m_cancel;
         },
         UpdateStatus::Cancelled, UpdateProblem::Cancelled},
        {"cancelled before", [&] { m_cancel = true; }, UpdateStatus::Cancelled,
         UpdateProblem::Cancelled},
    };
    // Besides the resources, the failure point, the cancel point and the cancel flag are reset per
    // case, since each case sets only one of them.
    const auto resources = m_channel.resources;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.resources = resources;
        m_channel.failAt.reset();
        m_channel.cancelAt.reset();
        m_cancel = false;
        c.spoil();
        // Even after some files have arrived or been staged, nothing may remain: no staging
        // folder, partial file or new record.
        expectNothingChanged(c.status, c.problem);
    }
}

TEST_F(UpdateRunTest, ASecondUpdaterWaitsForTheFirst) {
    // Holding the lock that the updater uses in Data makes the run report Busy. tryLock(0) makes
    // the test fail at once if the lock cannot be taken.
    QLockFile held(path(QStringLiteral("Data/.update-lock")));
    ASSERT_TRUE(held.tryLock(0));
    const auto before = treeOf(m_dir.path());
    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome.status, UpdateStatus::Failed);
    EXPECT_EQ(outcome.problem, UpdateProblem::Busy);
    // The lock is checked before any request, so a busy run costs no network traffic.
    EXPECT_TRUE(m_channel.fetched.isEmpty());
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(UpdateRunTest, RemovesWhatAKilledDownloadLeftBehind) {
    // These are staging folders such as a killed run leaves in both Data and Setting, with partial
    // contents.
    putFile(path(QStringLiteral("Data/.staging-Ab12Cd/new/smphb.mem")), "half a downl");
    putFile(path(QStringLiteral("Setting/.staging-Xy34Zw/new/tamso.upd")), "half");
    const UpdateOutcome outcome = run();
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Data/.staging-Ab12Cd"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Setting/.staging-Xy34Zw"))));
    // The half-written staged content must not be reused: the file ends up with the full published
    // bytes.
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smphb.mem"))), "new ranking, longer than before");
}

#ifdef Q_OS_UNIX
// Item 18: a symbolic link where the update keeps its own files (staging folders, the journal,
// the version record) is refused and reported; nothing is read, written, moved or deleted
// through it.
TEST_F(UpdateRunTest, RefusesSymbolicLinksWhereItKeepsItsOwnFiles) {
    QTemporaryDir outside;
    // precious and the planted smphb.mem sit outside the program directory. The updater must not
    // change them, and must not take the planted ranking as its own.
    const QString precious = QDir(outside.path()).filePath(QStringLiteral("precious.txt"));
    putFile(precious, "not the updater's");
    putFile(QDir(outside.path()).filePath(QStringLiteral("smphb.mem")), "planted ranking");
    // This staging folder is made real only by the interrupted-update case. That case's journal
    // names it, so recovery would look for the old files under its "old" link.
    const QString interrupted = path(QStringLiteral("Data/.staging-Ab12Cd"));
    const struct {
        const char* what;
        QString link;
        QString target;
        UpdateStatus status;
        UpdateProblem problem;
        std::function<void()> arrange;
    } cases[] = {
        {"a leftover staging folder",
         path(QStringLiteral("Data/.staging-Evil01")),
         outside.path(),
         UpdateStatus::Failed,
         UpdateProblem::SymbolicLink,
         {}},
        {"a leftover staging folder of Setting",
         path(QStringLiteral("Setting/.staging-Evil02")),
         outside.path(),
         UpdateStatus::Failed,
         UpdateProblem::SymbolicLink,
         {}},
        {"a dangling staging link",
         path(QStringLiteral("Data/.staging-Evil03")),
         QDir(outside.path()).filePath(QStringLiteral("nothing")),
         UpdateStatus::Failed,
         UpdateProblem::SymbolicLink,
         {}},
        {"the journal",
         path(QStringLiteral("Data/.update-journal")),
         precious,
         UpdateStatus::Failed,
         UpdateProblem::SymbolicLink,
         {}},
        {"the old files of an interrupted update", interrupted + QStringLiteral("/old"),
         outside.path(), UpdateStatus::Failed, UpdateProblem::SymbolicLink,
         [&] {
             QDir().mkpath(interrupted + QStringLiteral("/new"));
             // The journal says smphb.mem existed before, so recovery would restore it from the
             // staging folder's old files, which here lead outside through the link.
             putFile(path(QStringLiteral("Data/.update-journal")),
                     R"({"staging":{"Data":".staging-Ab12Cd"},)"
                     R"("files":[{"path":"Data/smphb.mem","existed":true}]})");
         }},
        {"the version record",
         appliedVersionFile(m_dir.path()),
         precious,
         UpdateStatus::Refused,
         UpdateProblem::VersionRecordDamaged,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The parent is created first because the fixture has no Setting folder, and QFile::link
        // cannot create one.
        QDir().mkpath(QFileInfo(c.link).absolutePath());
        if (c.arrange)
            c.arrange();
        // QFile::link takes the target first and the link name second.
        ASSERT_TRUE(QFile::link(c.target, c.link));
        const auto outsideBefore = treeOf(outside.path());

        expectNothingChanged(c.status, c.problem);

        // The outside tree is compared separately because treeOf of the program directory would
        // not show changes made through a link to elsewhere.
        EXPECT_EQ(treeOf(outside.path()), outsideBefore) << "the link's target is untouched";
        EXPECT_TRUE(QFileInfo(c.link).isSymLink()) << "the link is reported, not deleted";
        // Removing the link, the interrupted staging folder and the journal returns the directory
        // to the fixture's state for the next case.
        QFile::remove(c.link);
        QDir(interrupted).removeRecursively();
        QFile::remove(path(QStringLiteral("Data/.update-journal")));
    }
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "without the links the update goes on";
}
#endif

#ifdef Q_OS_UNIX
// Data or Setting as a symbolic link is refused before anything is written: no journal, staging
// folder or record lands in the link's target, and nothing there is deleted.
TEST_F(UpdateRunTest, RefusesALinkedDataOrSettingFolderBeforeWritingAnything) {
    for (const QString& folder : {QStringLiteral("Data"), QStringLiteral("Setting")}) {
        SCOPED_TRACE(folder.toStdString());
        QTemporaryDir outside;
        const QString moved = QDir(outside.path()).filePath(folder);
        // Setting is created so that the Setting case has a real folder to move out.
        QDir().mkpath(path(QStringLiteral("Setting")));
        ASSERT_TRUE(QDir().rename(path(folder), moved));
        // A leftover-looking staging folder is planted in the real folder. A cleanup through the
        // link would delete it, which the outside tree check would catch.
        putFile(QDir(moved).filePath(QStringLiteral(".staging-Keep01/new/precious")), "keep");
        // The program's folder path now points at the moved folder outside.
        ASSERT_TRUE(QFile::link(moved, path(folder)));
        const auto outsideBefore = treeOf(outside.path());

        const UpdateOutcome outcome = run();

        EXPECT_EQ(outcome.status, UpdateStatus::Failed) << outcome.detail.toStdString();
        EXPECT_EQ(outcome.problem, UpdateProblem::SymbolicLink);
        EXPECT_TRUE(outcome.detail.contains(path(folder) + QStringLiteral(" is a symbolic link")))
            << outcome.detail.toStdString();
        EXPECT_EQ(treeOf(outside.path()), outsideBefore);
        EXPECT_TRUE(m_channel.fetched.isEmpty()) << "refused before fetching anything";

        // Cleanup removes the link, the planted folder and moves the real folder back, so the next
        // folder case and the final run start from the fixture's layout.
        ASSERT_TRUE(QFile::remove(path(folder)));
        QDir(QDir(moved).filePath(QStringLiteral(".staging-Keep01"))).removeRecursively();
        ASSERT_TRUE(QDir().rename(moved, path(folder)));
    }
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "with folders again the update goes on";
}
#endif

TEST_F(UpdateRunTest, AnEmptyPublicationIsCurrentAndRecordsItsVersion) {
    FakeChannel empty;
    // A manifest with no files and version 9. Nothing needs fetching, yet the version must still
    // be recorded.
    empty.publish({}, 9, releaseKeyPair().secretKey);
    m_channel = empty;
    const UpdateOutcome outcome = run();
    EXPECT_EQ(outcome.status, UpdateStatus::Current);
    EXPECT_EQ(appliedVersion(), 9);
}

// Item 14: a manifest past its signed expiry is refused, so an old channel cannot be served
// forever.
TEST_F(UpdateRunTest, RefusesAnExpiredManifest) {
    // The expiry is inside the signed manifest, so this is a correctly signed manifest whose date
    // has passed a day ago.
    m_channel.setManifest(manifestJson(manifestOf(publication(), 5, daysFromNow(-1))),
                          releaseKeyPair().secretKey);
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::ManifestExpired);
    // The same publication expiring tomorrow is accepted, so only the expiry decided the refusal.
    m_channel.setManifest(manifestJson(manifestOf(publication(), 5, daysFromNow(1))),
                          releaseKeyPair().secretKey);
    EXPECT_EQ(run().status, UpdateStatus::Updated);
}

// Item 20: the manifest counts only when signed by a release key that keys.json, signed by the
// trusted root, vouches for now; every signature covers its own domain.
TEST_F(UpdateRunTest, AcceptsAManifestOnlyFromAReleaseKeyTheRootVouchesFor) {
    // The pristine manifest is kept so later cases can re-sign the same bytes with other keys or
    // domains.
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
             // Editing the signed version number without re-signing makes the existing signature
             // fail.
             m_channel.resources[QLatin1String(kReleaseKeysUrl)].replace("\"version\": 1",
                                                                         "\"version\": 7");
         },
         UpdateProblem::KeysRefused},
        {"keys.json signed without its domain",
         [&] {
             // The root signs the raw list bytes instead of signedBytes with kKeyListDomain, so
             // the signature does not cover the domain and is refused.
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
             // The date given here is the release key's expiry, a day ago. keys.json is accepted,
             // but the key no longer counts, so the manifest fails on its signature.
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
             // A valid release-key signature made under the keys.json domain must not verify a
             // manifest. Each document type needs its own domain.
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
        // Statuses vary between cases (Refused or Failed), so only "not Updated" is checked
        // alongside the exact problem.
        EXPECT_NE(outcome.status, UpdateStatus::Updated);
        EXPECT_EQ(treeOf(m_dir.path()), before);
    }
}

// Item 20: a new root is accepted only through a rotation signed by the current root; the
// program then trusts the new root (Setting/update.pub) and keeps the keys for the client.
TEST_F(UpdateRunTest, FollowsARootRotationSignedByTheCurrentRoot) {
    const SigningKeyPair newRoot = generateSigningKeyPair();
    // The valid rotation is signed by the currently trusted root. The forged one names the same
    // new root but is signed by the stranger.
    const RootRotation rotation = signRootRotation(newRoot.publicKey, trustedKeyPair().secretKey);
    const RootRotation forged = signRootRotation(newRoot.publicKey, strangerKeyPair().secretKey);

    // keys.json is signed by the new root, so it only verifies if a rotation to that root is
    // accepted. The forged rotation alone is not enough.
    m_channel.setKeys(publishedKeysOf(newRoot.secretKey, {releaseKeyPair().publicKey}, 1,
                                      tamso::test::farFuture(), {forged}));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);

    // The forged rotation is listed before the valid one. It does not block the chain; the valid
    // rotation is still followed.
    const tamso::test::PublishedKeys rotated =
        publishedKeysOf(newRoot.secretKey, {releaseKeyPair().publicKey}, 1,
                        tamso::test::farFuture(), {forged, rotation});
    m_channel.setKeys(rotated);
    const UpdateOutcome outcome = run();
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();
    // The new root's public key replaces the trusted key file, so later runs trust it directly.
    EXPECT_EQ(fileBytes(trustedKeyFile(m_dir.path())), encodeKeyText(newRoot.publicKey));
    // The accepted keys.json, its signature and the rotations are kept byte for byte, where
    // installedReleaseKeys can read them back.
    const InstalledKeyFiles kept = InstalledKeyFiles::in(m_dir.path());
    EXPECT_EQ(fileBytes(kept.keyList), rotated.keyList);
    EXPECT_EQ(fileBytes(kept.signature), rotated.signature);
    EXPECT_EQ(fileBytes(kept.rotations), rotated.rotations);
    const TrustedKeys clientKeys =
        installedReleaseKeys(m_dir.path(), QString(), QDateTime::currentDateTimeUtc());
    // Reading the kept files yields exactly the vouched-for release key.
    EXPECT_EQ(clientKeys.keys(), QList<QByteArray>{releaseKeyPair().publicKey});
}

// A key list carries its own expiry: once it has passed, or when there is none, even a fresh
// install (no kept list to compare with) refuses it, so a replaced release key stops working
// everywhere once the last list naming it expires.
TEST_F(UpdateRunTest, AnExpiredOrUndatedKeyListIsRefusedEvenOnAFreshInstall) {
    const std::string key = releaseKeyPair().publicKey.toBase64().toStdString();
    // The hand-built list gives the release key an expiry of 2100, so only the list's own expiry
    // field varies between cases.
    const auto listWith = [&](const std::string& expiry) {
        return QByteArray::fromStdString("{\"channel\":\"tamsolet\",\"version\":1," + expiry +
                                         "\"releaseKeys\":[{\"key\":\"" + key +
                                         "\",\"expires\":\"2100-01-01T00:00:00Z\"}]}");
    };
    const struct {
        const char* what;
        QByteArray list;
    } cases[] = {
        {"expired yesterday",
         listWith("\"expires\":\"" + formatUtcTime(daysFromNow(-1)).toStdString() + "\",")},
        {"without an expiry", listWith("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_channel.setKeys(
            {QByteArray(), c.list,
             signatureText(signedBytes(kKeyListDomain, c.list), trustedKeyPair().secretKey)});
        expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);
    }
    const QByteArray valid =
        listWith("\"expires\":\"" + formatUtcTime(daysFromNow(1)).toStdString() + "\",");
    // The same list expiring tomorrow is accepted, which shows the refusals came from the expiry
    // alone.
    m_channel.setKeys(
        {QByteArray(), valid,
         signatureText(signedBytes(kKeyListDomain, valid), trustedKeyPair().secretKey)});
    EXPECT_EQ(run().status, UpdateStatus::Updated) << "a list valid for a day more is taken";
}

// A build knows the channel's key list version when it was made: older lists, which may name a
// replaced release key, are refused even on a fresh install.
TEST_F(UpdateRunTest, AKeyListOlderThanTheBuildsMinimumIsRefused) {
    // ChannelTrust pairs the trusted keys with the oldest key-list version this build accepts.
    const auto runWithMinimum = [&](qint64 minimum) {
        return runUpdate(m_dir.path(), ChannelTrust(m_keys, minimum), m_channel, m_cancel);
    };
    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {releaseKeyPair().publicKey}, 2));
    const auto before = treeOf(m_dir.path());
    // A list at version 2 is refused against a minimum of 3, even though no list is kept yet to
    // compare with.
    const UpdateOutcome refused = runWithMinimum(3);
    EXPECT_EQ(refused.status, UpdateStatus::Refused);
    EXPECT_EQ(refused.problem, UpdateProblem::KeysRefused);
    EXPECT_TRUE(refused.detail.contains(QStringLiteral("oldest this program accepts")))
        << refused.detail.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
    // Version 2 against a minimum of 2 is accepted, so the minimum itself is allowed.
    EXPECT_EQ(runWithMinimum(2).status, UpdateStatus::Updated);
}

// Item 20: a key list older than the one accepted before (which may name a retired key) is
// refused; a damaged kept list fails closed.
TEST_F(UpdateRunTest, RefusesAKeyListOlderThanTheOneKeptBefore) {
    const QByteArray release = releaseKeyPair().publicKey;
    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 2));
    // The first run keeps the version-2 list, which later runs compare against.
    ASSERT_EQ(run().status, UpdateStatus::Updated);

    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 1));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);
    // A version-2 list with a different key set is refused like a lower version: at the kept
    // version, the content has to match what was kept.
    m_channel.setKeys(
        publishedKeysOf(trustedKeyPair().secretKey, {release, strangerKeyPair().publicKey}, 2));
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRefused);

    m_channel.setKeys(publishedKeysOf(trustedKeyPair().secretKey, {release}, 3));
    // With the kept list unreadable, even a newer list at version 3 is refused, because there is
    // no longer anything to compare it with.
    putFile(InstalledKeyFiles::in(m_dir.path()).keyList, "{damaged");
    expectNothingChanged(UpdateStatus::Refused, UpdateProblem::KeysRecordDamaged);
}

} // namespace
