/*
 * Tests how the updater names its files, how it settles what an interrupted replacement left
 * behind, and how installProgramUpdate puts a signed update file in place of the installed
 * program. The ProgramUpdateTest fixture trusts one key and writes an installed client with fixed
 * permissions into a temporary folder. Each test then places an update file under Setting, signs
 * it or not, and calls installProgramUpdate. It then checks the result code, the program's bytes
 * and the aside copies left beside the program. Where the outcome may differ, both swap strategies
 * are run, and on Unix a lowered file size limit acts as a full disk.
 */
#include "platform/filefixtures.h"
#include "signingkeys.h"
#include "update/programfiles.h"
#include "update/programupdate.h"
#include "update/signature.h"
#include "update/trustedkeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace tamso;
using tamso::test::fileBytes;
using tamso::test::putFile;
using tamso::test::signFile;
using tamso::test::strangerKeyPair;
using tamso::test::trustedKeyPair;

namespace {

// Each case takes its extension from the expected name, so the table shows that withExtension
// replaces only the part after the last dot of the file name. "a.b.c" becomes "a.b.upd", a name
// with no dot gains one, a dot in a folder name such as "tamso.d" is ignored, and the leading dot
// of "/x/.hidden" is not taken as an extension.
TEST(ProgramFileNames, ChangeOnlyTheLastExtensionOfTheFileName) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Download.exe", "Download.tmp"},
        {"Download", "Download.tmp"},
        {"tamsolet", "tamsolet.upd"},
        {"/opt/tamso.d/tamsolet", "/opt/tamso.d/tamsolet.upd"},
        {"/opt/tamso.d/tamsolet.exe", "/opt/tamso.d/tamsolet.upd"},
        {"a.b.c", "a.b.upd"},
        {"/x/.hidden", "/x/.hidden.upd"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // section(u'.', -1) takes the text after the last dot of the expected name: "tmp" from
        // "Download.tmp" and "upd" from "/x/.hidden.upd".
        const QString extension = QString::fromUtf8(c.expected).section(u'.', -1);
        EXPECT_EQ(withExtension(name, extension), QString::fromUtf8(c.expected)) << c.name;
    }
#ifdef Q_OS_WIN
    EXPECT_EQ(clientFileName(), QStringLiteral("tamsolet.exe"));
    EXPECT_EQ(updaterFileName(), QStringLiteral("Download.exe"));
#else
    EXPECT_EQ(clientFileName(), QStringLiteral("tamsolet"));
    EXPECT_EQ(updaterFileName(), QStringLiteral("Download"));
#endif
    // The default update file sits in a Setting folder beside the program, named after the program
    // with ".upd"; the signature file adds ".sig" to the whole name.
    EXPECT_EQ(defaultUpdateFileFor(QStringLiteral("/p/Download")),
              QStringLiteral("/p/Setting/Download.upd"));
    EXPECT_EQ(signatureFileFor(QStringLiteral("/p/Setting/tamso.upd")),
              QStringLiteral("/p/Setting/tamso.upd.sig"));
}

// Fills one folder with the program, the updater and several look-alike files.
// removeReplacementLeftovers is then expected to delete only "tamsolet.tmp", the upper-case
// updater ".tmp" and "tamsolet.k3Xz9Q.tmp". The program, the updater, the name with a
// seven-character middle part, "other.tmp" and the ".upd" file all stay.
TEST(ProgramFileNames, RemovesOnlyTheReplacementLeftovers) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString program = folder.filePath(clientFileName());
    // Upper-cased, so the test shows that a leftover is recognised whatever the case of its name.
    const QString updaterLeftover =
        withExtension(updaterFileName(), QStringLiteral("tmp")).toUpper();
    const QString uniqueAside = withExtension(clientFileName(), QStringLiteral("k3Xz9Q.tmp"));
    // Differs from uniqueAside only by a seventh character in the middle part, and the test
    // expects it kept, so not every middle part marks an aside copy.
    const QString notAnAside = withExtension(clientFileName(), QStringLiteral("k3Xz9Q7.tmp"));
    for (const QString& name :
         {clientFileName(), withExtension(clientFileName(), QStringLiteral("tmp")),
          updaterFileName(), updaterLeftover, uniqueAside, notAnAside, QStringLiteral("other.tmp"),
          QStringLiteral("Download.upd")})
        putFile(folder.filePath(name), "x");
    removeReplacementLeftovers(program);
    QStringList left = folder.entryList(QDir::Files);
    left.sort();
    QStringList expected = {clientFileName(), updaterFileName(), QStringLiteral("Download.upd"),
                            notAnAside, QStringLiteral("other.tmp")};
    expected.sort();
    EXPECT_EQ(left, expected);
    removeReplacementLeftovers(QString()); // no program file known: nothing to do, no crash
}

// Item 11: a replacement cut short (the process killed, the machine off) is settled at the next
// start: finished when the new file is complete and the program's name is free, undone when the
// program is still there, and the old program put back when neither is in place.
TEST(ProgramFileNames, TheNextStartFinishesOrUndoesAHalfDoneReplacement) {
    // Each case lists the files beside the client before the call and the files expected after it.
    // "tamsolet" with "client 1" is always present, so a half-done client replacement is undone.
    // In the second case there is no "Download" and "Download.new" is complete, so the new file
    // takes the name and the aside copy goes away. In the third case "Download" still exists, so
    // "Download.new" is dropped.
    const struct {
        const char* what;
        QMap<QString, QByteArray> before; // in the program folder, beside the client
        QMap<QString, QByteArray> after;
    } cases[] = {
        {"the updater moved aside, nothing moved in",
         {{QStringLiteral("Download.tmp"), "updater 1"}},
         {{QStringLiteral("Download"), "updater 1"}}},
        {"the updater moved aside under a unique name, the new one complete",
         {{QStringLiteral("Download.Ab12Cd.tmp"), "updater 1"},
          {QStringLiteral("Download.new"), "updater 2"}},
         {{QStringLiteral("Download"), "updater 2"}}},
        {"the new updater written, the old one not yet moved",
         {{QStringLiteral("Download"), "updater 1"}, {QStringLiteral("Download.new"), "updater 2"}},
         {{QStringLiteral("Download"), "updater 1"}}},
        {"an earlier aside copy and a newer one, nothing moved in",
         {{QStringLiteral("download.tmp"), "updater 0"},
          {QStringLiteral("Download.Zz99Yy.tmp"), "updater 1"}},
         {{QStringLiteral("Download"), "updater 1"}}},
        {"the client's new file written, not swapped",
         {{QStringLiteral("tamsolet.new"), "client 2"},
          {QStringLiteral("tamsolet.Qw12Er.tmp"), "client 0"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        const QString client = folder.filePath(QStringLiteral("tamsolet"));
        putFile(client, "client 1");
        for (auto it = c.before.cbegin(); it != c.before.cend(); ++it)
            putFile(folder.filePath(it.key()), it.value());
        // The newest aside copy is the one put back.
        QFile(folder.filePath(QStringLiteral("download.tmp")))
            .setFileTime(QDateTime::currentDateTime().addSecs(-60),
                         QFileDevice::FileModificationTime);

        // One call with the client's path settles the updater's leftovers in the same folder as
        // well, as the Download cases show.
        removeReplacementLeftovers(client);

        QMap<QString, QByteArray> expected = c.after;
        expected.insert(QStringLiteral("tamsolet"), "client 1");
        QMap<QString, QByteArray> left;
        // Hidden is included, so a leftover whose name starts with a dot would also count as left
        // behind.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            left.insert(name, fileBytes(folder.filePath(name)));
        EXPECT_EQ(left, expected);
    }
}

#ifdef Q_OS_UNIX
// Makes every file write of this process beyond limit bytes fail (EFBIG), while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // SIGXFSZ is ignored because its default action ends the process; once it is ignored, an
        // over-limit write simply fails with EFBIG. The old handler is kept for the destructor.
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        // Only the soft limit is lowered. m_active records whether it took effect, and tests
        // assert it so that they cannot pass with no limit in place.
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Puts back the saved limit and handler, so writes after the scope are no longer cut off.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
    bool m_active = false;
};
#endif

class ProgramUpdateTest : public ::testing::Test {
protected:
    // Every test starts with the trusted key known and the installed program written with
    // kProgramPermissions, so a test can check that a new program gets the same permissions.
    void SetUp() override {
        m_keys.add(trustedKeyPair().publicKey);
        putFile(m_target, kInstalled);
        QFile::setPermissions(m_target, kProgramPermissions);
    }

    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // Uses the platform's native swap unless a test passes one of kSwaps.
    ProgramUpdateResult install(ProgramSwap swap = nativeProgramSwap()) {
        return installProgramUpdate(m_target, m_update, m_keys, swap);
    }
    // Writes the update and signs it with the trusted key, giving the file and signature pair that
    // installProgramUpdate accepts.
    void offer(const QByteArray& bytes) {
        putFile(m_update, bytes);
        signFile(m_update, trustedKeyPair().secretKey);
    }
    // Where the old program went: the files beside it with an aside name.
    QMap<QString, QByteArray> asideCopies() const {
        QMap<QString, QByteArray> copies;
        const QDir dir(m_dir.path());
        // Folders are listed too, since an aside name may be taken by a folder standing for a
        // running program; such entries are recorded as "(folder)" instead of their bytes.
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (isAsideNameOf(entry.fileName(), m_target))
                copies.insert(entry.fileName(),
                              entry.isDir() ? QByteArray("(folder)") : fileBytes(entry.filePath()));
        return copies;
    }
    // Both strategies, for tests whose outcome must hold whichever one the platform uses.
    static inline const ProgramSwap kSwaps[] = {ProgramSwap::RenameOver, ProgramSwap::MoveAside};
    // The installed bytes still in place, together with no plain ".tmp" aside, show that no swap
    // was started.
    void expectTargetUntouched() {
        EXPECT_EQ(fileBytes(m_target), kInstalled);
        EXPECT_FALSE(QFileInfo::exists(m_aside));
    }

    static inline const QByteArray kInstalled = "installed program, version 1";
    static inline const QByteArray kNewer = "the newer program, version 2 and longer";
    // Owner read, write and execute, plus group read and execute. Checks mask the reported
    // permissions first, because Qt also reports "user" flags that depend on the process.
    static constexpr QFileDevice::Permissions kProgramPermissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    // The permission bits stored with the file ("user" bits are the owner's seen by this process).
    static constexpr int kOwnerGroupOther = 0x7077;

    // Declared before m_target, m_aside and m_update because members are initialised in
    // declaration order, and path() needs m_dir's folder to exist.
    QTemporaryDir m_dir;
    TrustedKeys m_keys;
    const QString m_target = path(clientFileName());
    // The plain aside name, such as "tamsolet.tmp"; tests use its absence to show that the program
    // was not moved.
    const QString m_aside = withExtension(m_target, QStringLiteral("tmp"));
    const QString m_update = path(QStringLiteral("Setting/tamso.upd"));
};

// Every case gives NotNeeded: no update, an empty one, one equal to the installed program, and a
// folder in its place. The unsigned case with equal content also gives NotNeeded and not Refused,
// so equal content is detected before any signature check.
TEST_F(ProgramUpdateTest, LeavesTheProgramAloneWhenThereIsNothingToInstall) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no update file", [] {}},
        {"empty update file",
         [this] {
             putFile(m_update, QByteArray());
             signFile(m_update, trustedKeyPair().secretKey);
         }},
        {"same content",
         [this] {
             putFile(m_update, kInstalled);
             signFile(m_update, trustedKeyPair().secretKey);
         }},
        {"same content, unsigned", [this] { putFile(m_update, kInstalled); }},
        {"update is a folder", [this] { QDir().mkpath(m_update); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the Setting folder so that each case starts without the previous case's update or
        // signature.
        QDir(path(QStringLiteral("Setting"))).removeRecursively();
        c.arrange();
        EXPECT_EQ(install(), ProgramUpdateResult::NotNeeded);
        expectTargetUntouched();
    }
}

// Even with a valid signed update, a missing program is not created and an empty one is not
// filled; both give NotNeeded.
TEST_F(ProgramUpdateTest, NeedsATargetThatExistsAndIsNotEmpty) {
    putFile(m_update, kNewer);
    signFile(m_update, trustedKeyPair().secretKey);
    QFile::remove(m_target);
    EXPECT_EQ(install(), ProgramUpdateResult::NotNeeded);
    EXPECT_FALSE(QFileInfo::exists(m_target));
    putFile(m_target, QByteArray());
    EXPECT_EQ(install(), ProgramUpdateResult::NotNeeded);
    EXPECT_EQ(QFileInfo(m_target).size(), 0);
}

// Each case leaves the update unverifiable. The cases are: no signature, an untrusted signer,
// bytes changed after signing, a signature copied from another file, unreadable signature text,
// and a folder where the signature file should be.
TEST_F(ProgramUpdateTest, RefusesAnUpdateWithoutAValidTrustedSignature) {
    const struct {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"unsigned", [this] { putFile(m_update, kNewer); }},
        {"signed by an untrusted key",
         [this] {
             putFile(m_update, kNewer);
             signFile(m_update, strangerKeyPair().secretKey);
         }},
        {"changed after signing",
         [this] {
             putFile(m_update, kNewer);
             signFile(m_update, trustedKeyPair().secretKey);
             putFile(m_update, QByteArray(kNewer).replace("version 2", "version 3"));
         }},
        {"signature of another file",
         [this] {
             const QString other = path(QStringLiteral("other.upd"));
             putFile(other, "some other program");
             signFile(other, trustedKeyPair().secretKey);
             putFile(m_update, kNewer);
             // Copies a signature that is valid, but for other.upd's bytes, to the name where the
             // update's signature is looked for.
             QFile::copy(other + QStringLiteral(".sig"), m_update + QStringLiteral(".sig"));
         }},
        {"signature file damaged",
         [this] {
             putFile(m_update, kNewer);
             putFile(m_update + QStringLiteral(".sig"), "not a signature\n");
         }},
        {"signature file is a folder",
         [this] {
             putFile(m_update, kNewer);
             QDir().mkpath(m_update + QStringLiteral(".sig"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path(QStringLiteral("Setting"))).removeRecursively();
        c.arrange();
        // Read before the call so that the refused update file can be shown unchanged afterwards.
        const QByteArray offered = fileBytes(m_update);
        EXPECT_EQ(install(), ProgramUpdateResult::Refused);
        expectTargetUntouched();
        EXPECT_EQ(fileBytes(m_update), offered) << "the refused file stays for inspection";
    }
}

TEST_F(ProgramUpdateTest, RefusesEverythingWhenNoKeyIsTrusted) {
    putFile(m_update, kNewer);
    signFile(m_update, trustedKeyPair().secretKey);
    // An empty TrustedKeys accepts no signature, not even one made by the key the fixture trusts.
    EXPECT_EQ(installProgramUpdate(m_target, m_update, TrustedKeys()),
              ProgramUpdateResult::Refused);
    expectTargetUntouched();
}

TEST_F(ProgramUpdateTest, InstallsASignedUpdateOnceAndKeepsTheOldFileAside) {
    putFile(m_update, kNewer);
    signFile(m_update, trustedKeyPair().secretKey);
    EXPECT_EQ(install(), ProgramUpdateResult::Installed);
    EXPECT_EQ(fileBytes(m_target), kNewer);
    EXPECT_EQ(fileBytes(m_aside), kInstalled);
    EXPECT_EQ(QFileInfo(m_target).permissions() & kOwnerGroupOther, kProgramPermissions)
        << "the new program can be started like the old one";
    EXPECT_EQ(fileBytes(m_update), kNewer) << "the update file stays where it is";
    // The target now equals the update, so the second call finds nothing to do and keeps the aside
    // copy from the first swap.
    EXPECT_EQ(install(), ProgramUpdateResult::NotNeeded) << "not applied a second time";
    EXPECT_EQ(fileBytes(m_aside), kInstalled);
}

// Same length but different bytes, so an update is not judged by size alone.
TEST_F(ProgramUpdateTest, InstallsANewVersionOfTheSameSize) {
    QByteArray sameSize = kInstalled;
    sameSize.replace("version 1", "version 2");
    ASSERT_EQ(sameSize.size(), kInstalled.size());
    putFile(m_update, sameSize);
    signFile(m_update, trustedKeyPair().secretKey);
    EXPECT_EQ(install(), ProgramUpdateResult::Installed);
    EXPECT_EQ(fileBytes(m_target), sameSize);
}

// An empty update path makes installProgramUpdate look for Setting/Download.upd beside the
// updater. The existing "Download.tmp" from an earlier run is replaced by the updater being moved
// aside now.
TEST_F(ProgramUpdateTest, FindsTheUpdaterUpdateBesideTheTargetAndReplacesAnOldLeftover) {
    const QString updater = path(updaterFileName());
    const QString updaterUpdate = path(QStringLiteral("Setting/Download.upd"));
    const QString leftover = withExtension(updater, QStringLiteral("tmp"));
    putFile(updater, "updater 1");
    putFile(leftover, "an older updater, replaced in an earlier run");
    putFile(updaterUpdate, "updater 2");
    signFile(updaterUpdate, trustedKeyPair().secretKey);
    EXPECT_EQ(installProgramUpdate(updater, QString(), m_keys), ProgramUpdateResult::Installed);
    EXPECT_EQ(fileBytes(updater), "updater 2");
    EXPECT_EQ(fileBytes(leftover), "updater 1");
}

// Item 11: a second update in the same run. On Windows the ".tmp" copy left by the first one is
// the running program and cannot be deleted; here a folder stands in for it. The update goes in
// all the same, the old program under a unique aside name.
TEST_F(ProgramUpdateTest, ASecondUpdateInTheSameRunGoesInWhenTheFirstCopyCannotBeDeleted) {
    // For each strategy, a first update fills the plain aside name. That name is then turned into
    // a folder holding a file, which cannot be removed the way a file is, and a second update must
    // still go in.
    for (const ProgramSwap swap : kSwaps) {
        SCOPED_TRACE(swap == ProgramSwap::RenameOver ? "rename over" : "move aside");
        // Removes the previous iteration's folder at the aside name, which QFile::remove would not
        // do.
        QDir(m_aside).removeRecursively();
        putFile(m_target, kInstalled);
        offer(kNewer);
        ASSERT_EQ(install(swap), ProgramUpdateResult::Installed);
        EXPECT_EQ(fileBytes(m_aside), kInstalled);

        QFile::remove(m_aside);
        putFile(m_aside + QStringLiteral("/running"), "the running program");
        offer("version 3");
        EXPECT_EQ(install(swap), ProgramUpdateResult::Installed);
        EXPECT_EQ(fileBytes(m_target), "version 3");
        EXPECT_EQ(fileBytes(m_aside + QStringLiteral("/running")), "the running program");
        QMap<QString, QByteArray> asides = asideCopies();
        asides.remove(QFileInfo(m_aside).fileName());
        // With MoveAside, the replaced version 2 goes under a unique aside name; with RenameOver,
        // no further aside copy appears.
        if (swap == ProgramSwap::MoveAside)
            EXPECT_EQ(asides.values(), QList<QByteArray>{kNewer}) << "under a unique name";
        else
            EXPECT_TRUE(asides.isEmpty());
        // incomingFileFor gives the name the new file is written under before the swap; that file
        // must be gone once the install succeeds.
        EXPECT_FALSE(QFileInfo::exists(incomingFileFor(m_target)));
        // Removes the unique aside copies so that the next strategy's check starts with none.
        for (const QString& name : asides.keys())
            QFile::remove(path(name));
    }
}

#ifdef Q_OS_UNIX
// Item 11: the new file is written beside the program first, so a write that fails (a full disk)
// never touches the program.
TEST_F(ProgramUpdateTest, AWriteThatFailsLeavesTheProgramAsItWas) {
    for (const ProgramSwap swap : kSwaps) {
        SCOPED_TRACE(swap == ProgramSwap::RenameOver ? "rename over" : "move aside");
        // A 64 KiB update against the 4 KiB write limit below, so copying it into the incoming
        // file fails partway.
        const QByteArray big(64 * 1024, 'n');
        putFile(m_update, big);
        signFile(m_update, trustedKeyPair().secretKey);
        // Declared outside the block so that the FileSizeLimit destructor lifts the limit before
        // the checks below run.
        ProgramUpdateResult result;
        {
            // Writes beyond 4 KiB fail, as on a full disk; reading the update is not affected.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            result = install(swap);
        }
        EXPECT_EQ(result, ProgramUpdateResult::Failed);
        expectTargetUntouched();
        EXPECT_EQ(QFileInfo(m_target).permissions() & kOwnerGroupOther, kProgramPermissions);
        // Lists only files, so the Setting folder holding the update is not counted, while a
        // partly written incoming file would be.
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{clientFileName()}) << "no partial file is left behind";
    }
}
#endif

} // namespace
