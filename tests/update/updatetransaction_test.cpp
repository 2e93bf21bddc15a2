/*
 * Tests the update transaction, which stages replacement files beside a program folder and commits
 * them by renames. It checks a full commit, an abandoned transaction, a failed rename, a folder
 * standing in a target's way and a staging folder swapped for a link. Each fixture starts from
 * three old data files and stages the four files of m_new: two replace old files and two are new.
 * Recovery is checked against damaged journals, against a child process killed after each number
 * of renames, and against a recovery that was itself cut short by hand.
 */
#include "fakechannel.h"
#include "platform/filefixtures.h"
#include "update/updatetransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tamso;
using tamso::test::fileBytes;
using tamso::test::putFile;
using tamso::test::treeOf;

namespace {

class UpdateTransactionTest : public ::testing::Test {
protected:
    // code.dat is never staged, so expectNew can check that a commit leaves files outside the
    // staged set as they were.
    void SetUp() override {
        putFile(path(QStringLiteral("Data/smphb.mem")), "old ranking");
        putFile(path(QStringLiteral("Data/smcg.mem")), "old pool");
        putFile(path(QStringLiteral("Data/code.dat")), "codes, untouched");
    }

    // Resolves a slash-separated name inside the fixture's temporary folder; every test works only
    // within that folder.
    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }

    // Stages two replacements, one new data file and one new program file: six renames.
    void stageAll(UpdateTransaction& transaction) {
        for (const auto& [relative, content] : m_new) {
            // stage hands back the path where the new content for that name must be written; an
            // empty path means the transaction refused the name, and the ASSERT stops the test
            // there.
            const QString staged = transaction.stage(relative);
            ASSERT_FALSE(staged.isEmpty());
            putFile(staged, content);
        }
    }

    void expectNew() {
        for (const auto& [relative, content] : m_new)
            EXPECT_EQ(fileBytes(path(relative)), content) << relative.toStdString();
        EXPECT_EQ(fileBytes(path(QStringLiteral("Data/code.dat"))), "codes, untouched");
    }

    // Runs recovery on the fixture's folder, checks its result, and returns the error text so the
    // caller can also check whether it is empty.
    QString recover(RecoveryResult expected) {
        QString error;
        EXPECT_EQ(recoverInterruptedUpdate(m_dir.path(), &error), expected);
        return error;
    }

    // Expected number of times the after-rename hook fires during a full commit of m_new. The kill
    // test also uses it as the highest point at which to stop.
    static constexpr int kRenames = 6;
    // Each test gets its own fresh temporary folder, which is deleted along with the fixture.
    QTemporaryDir m_dir;
    // smnear.mem and the whole Setting folder do not exist before staging, so a rollback must
    // remove them rather than restore an old copy.
    const std::vector<std::pair<QString, QByteArray>> m_new = {
        {QStringLiteral("Data/smphb.mem"), "new ranking"},
        {QStringLiteral("Data/smcg.mem"), "new pool"},
        {QStringLiteral("Data/smnear.mem"), "a table not there before"},
        {QStringLiteral("Setting/tamso.upd"), "program 2"}};
};

TEST_F(UpdateTransactionTest, CommitsEverythingAndCleansUp) {
    int renames = 0;
    {
        UpdateTransaction transaction(m_dir.path());
        transaction.setAfterRenameHook([&] { ++renames; });
        stageAll(transaction);
        QString error;
        EXPECT_EQ(transaction.commit(&error), UpdateTransaction::CommitResult::Committed)
            << error.toStdString();
    }
    EXPECT_EQ(renames, kRenames);
    expectNew();
    // treeOf lists folders with a trailing slash, so this exact key list proves no hidden staging
    // folder or journal file remains anywhere.
    EXPECT_EQ(treeOf(m_dir.path()).keys(),
              (QStringList{QStringLiteral("Data/"), QStringLiteral("Data/code.dat"),
                           QStringLiteral("Data/smcg.mem"), QStringLiteral("Data/smnear.mem"),
                           QStringLiteral("Data/smphb.mem"), QStringLiteral("Setting/"),
                           QStringLiteral("Setting/tamso.upd")}))
        << "no staging folder or journal is left";
    // After a completed commit, recovery finds nothing to undo and reports no error.
    EXPECT_EQ(recover(RecoveryResult::Clean), QString());
}

TEST_F(UpdateTransactionTest, AnAbandonedTransactionChangesNothing) {
    const auto before = treeOf(m_dir.path());
    {
        // No commit is made here, so the destructor alone must take away the staged files and the
        // folders made for them.
        UpdateTransaction transaction(m_dir.path());
        stageAll(transaction);
    }
    EXPECT_EQ(treeOf(m_dir.path()), before) << "staging and the Setting folder made for it go";
}

TEST_F(UpdateTransactionTest, AFailedRenameRollsBackTheOnesBeforeIt) {
    const auto before = treeOf(m_dir.path());
    {
        UpdateTransaction transaction(m_dir.path());
        stageAll(transaction);
        // The last staged file vanishes, so its rename fails after five others succeeded.
        const QString lost = transaction.stage(QStringLiteral("Setting/tamso.upd"));
        // Relies on stage giving the same path again for a name already staged, so this removes
        // the content stageAll wrote.
        ASSERT_TRUE(QFile::remove(lost));
        QString error;
        EXPECT_EQ(transaction.commit(&error), UpdateTransaction::CommitResult::RolledBack);
        EXPECT_FALSE(error.isEmpty());
        // The rollback also removes its journal, so a later start would find nothing to recover.
        EXPECT_FALSE(QFileInfo::exists(updateJournalFile(m_dir.path())));
    }
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(UpdateTransactionTest, NeverMovesAFolderOutOfTheWay) {
    // A folder holding a file of the user's sits where the program file is to go. The commit must
    // refuse rather than move the folder aside, and its error must name the file.
    putFile(path(QStringLiteral("Setting/tamso.upd/keep")), "a folder of the user's");
    const auto before = treeOf(m_dir.path());
    {
        UpdateTransaction transaction(m_dir.path());
        stageAll(transaction);
        QString error;
        EXPECT_EQ(transaction.commit(&error), UpdateTransaction::CommitResult::RolledBack);
        EXPECT_TRUE(error.contains(QStringLiteral("tamso.upd"))) << error.toStdString();
    }
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

#ifdef Q_OS_UNIX
// Item 18: a staging folder swapped for a link while files were staged is refused at the commit;
// no file comes in from the link's target, and the target is left alone.
TEST_F(UpdateTransactionTest, RefusesAStagingFolderSwappedForALink) {
    // The outside folder holds a file named like a staged one, so a commit that followed the link
    // would bring "planted ranking" into Data.
    QTemporaryDir outside;
    putFile(QDir(outside.path()).filePath(QStringLiteral("smphb.mem")), "planted ranking");
    const auto outsideBefore = treeOf(outside.path());
    {
        UpdateTransaction transaction(m_dir.path());
        stageAll(transaction);
        // The folder that holds the new staged data files is found from one staged path. After
        // staging, it is deleted and replaced by a link to the outside folder.
        const QString newFolder =
            QFileInfo(transaction.stage(QStringLiteral("Data/smphb.mem"))).absolutePath();
        ASSERT_TRUE(QDir(newFolder).removeRecursively());
        ASSERT_TRUE(QFile::link(outside.path(), newFolder));
        QString error;
        EXPECT_EQ(transaction.commit(&error), UpdateTransaction::CommitResult::RolledBack);
        EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << error.toStdString();
    }
    EXPECT_EQ(treeOf(outside.path()), outsideBefore);
    // The old data file is still in place, so nothing was renamed in before the refusal.
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smphb.mem"))), "old ranking");
    EXPECT_FALSE(QFileInfo::exists(updateJournalFile(m_dir.path())));
}
#endif

TEST_F(UpdateTransactionTest, ADamagedJournalStopsRecoveryWithoutDeletingAnything) {
    // This file stands for the only surviving old copy during an interrupted update. Every case
    // must leave it, since deleting it would lose the old data for good.
    putFile(path(QStringLiteral("Data/.staging-Ab12Cd/old/smphb.mem")), "the only old copy");
    // Each journal breaks a different rule: it is cut off, it names a path leaving the folder, it
    // names a staging folder outside, it lists a file whose folder has no staging entry, or it
    // gives a number where a boolean is expected.
    const struct {
        const char* what;
        QByteArray journal;
    } cases[] = {
        {"not JSON", "{\"staging\":"},
        {"path outside", "{\"staging\":{\"Data\":\".staging-Ab12Cd\"},\"files\":[{\"path\":"
                         "\"../etc/x\",\"existed\":true}]}"},
        {"staging outside", "{\"staging\":{\"Data\":\"../../x\"},\"files\":[]}"},
        {"folder without staging", "{\"staging\":{},\"files\":[{\"path\":\"Data/a.mem\","
                                   "\"existed\":true}]}"},
        {"existed not a boolean",
         "{\"staging\":{\"Data\":\".staging-Ab12Cd\"},\"files\":[{\"path\":\"Data/a.mem\","
         "\"existed\":1}]}"},
    };
    // The journal is rewritten on each pass and the tree is compared with it in place, so recovery
    // may delete nothing, not even the damaged journal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(updateJournalFile(m_dir.path()), c.journal);
        const auto before = treeOf(m_dir.path());
        EXPECT_FALSE(recover(RecoveryResult::Unrecoverable).isEmpty());
        EXPECT_EQ(treeOf(m_dir.path()), before);
    }
}

// A data folder of any name, on its own (as the analysis replaces one): "Data/" paths go into it,
// and there is no Setting folder to write.
TEST(UpdateTransactionOfADataFolder, CommitsIntoThatFolderAndRefusesSettingPaths) {
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("out"));
    putFile(QDir(folder).filePath(QStringLiteral("smphb.mem")), "old ranking");
    // ofDataFolder describes a single data folder of any name: "Data/" paths resolve into it, and
    // no Setting folder exists to write to.
    const UpdateFolders folders = UpdateFolders::ofDataFolder(folder);
    {
        UpdateTransaction transaction(folders);
        // A Setting path has nowhere to go in a lone data folder, so stage refuses it with an
        // empty path.
        EXPECT_TRUE(transaction.stage(QStringLiteral("Setting/tamso.upd")).isEmpty());
        putFile(transaction.stage(QStringLiteral("Data/smphb.mem")), "new ranking");
        QString error;
        EXPECT_EQ(transaction.commit(&error), UpdateTransaction::CommitResult::Committed)
            << error.toStdString();
    }
    // Only the folder and the replaced file remain: no staging folder or journal is left beside
    // it.
    EXPECT_EQ(treeOf(dir.path()),
              (QMap<QString, QByteArray>{{QStringLiteral("out/"), QByteArray()},
                                         {QStringLiteral("out/smphb.mem"), "new ranking"}}));
    QString error;
    EXPECT_EQ(recoverInterruptedUpdate(folders, &error), RecoveryResult::Clean);
    // The journal of a lone data folder lives inside that folder as .update-journal.
    EXPECT_EQ(updateJournalFile(folders), QDir(folder).filePath(QStringLiteral(".update-journal")));
}

#ifdef Q_OS_UNIX
// Runs the commit in a child process that is killed right after its stopAfter-th rename (never,
// for stopAfter 0: the child is killed before committing, after staging).
int commitAndKill(const QString& programDir,
                  const std::vector<std::pair<QString, QByteArray>>& files, int stopAfter) {
    // The child process does all the work and kills itself with SIGKILL from inside the rename
    // hook. That leaves the journal and the half-done renames exactly as an abrupt crash would.
    const pid_t child = fork();
    if (child == 0) {
        UpdateTransaction transaction(programDir);
        int renames = 0;
        transaction.setAfterRenameHook([&] {
            // For stopAfter from 1 to the rename count, the kill comes right after that rename. A
            // larger value never fires, so the child reaches _exit(3) and the caller gets -1.
            if (++renames == stopAfter)
                std::raise(SIGKILL);
        });
        for (const auto& [relative, content] : files)
            putFile(transaction.stage(relative), content);
        if (stopAfter == 0)
            std::raise(SIGKILL);
        QString error;
        transaction.commit(&error);
        // _exit skips the exit handlers and test framework state the child shares with the parent
        // after fork.
        _exit(3); // not reached when the kill came
    }
    int status = 0;
    // Gives the number of the signal that ended the child, or -1 for any normal exit; callers
    // expect SIGKILL.
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

TEST_F(UpdateTransactionTest, AKillAtAnyPointIsUndoneAtTheNextRun) {
    const auto before = treeOf(m_dir.path());
    // Stops at every point from 0 (staged but no commit yet) to 6 (all renames done but the commit
    // not yet finished). Each pass relies on the recovery before it having restored the starting
    // tree.
    for (int stopAfter = 0; stopAfter <= kRenames; ++stopAfter) {
        SCOPED_TRACE(stopAfter);
        ASSERT_EQ(commitAndKill(m_dir.path(), m_new, stopAfter), SIGKILL);
        // Even at stopAfter 6 the journal must still exist, because the kill comes before the
        // commit removes it.
        EXPECT_EQ(QFileInfo::exists(updateJournalFile(m_dir.path())), stopAfter > 0)
            << "the journal exists from the commit's start until its end";
        // With no journal there is nothing to undo, so recovery reports Clean; otherwise it must
        // report RolledBack.
        recover(stopAfter == 0 ? RecoveryResult::Clean : RecoveryResult::RolledBack);
        QMap<QString, QByteArray> after = treeOf(m_dir.path());
        // The child's Setting folder stays once made; it holds nothing.
        after.remove(QStringLiteral("Setting/"));
        EXPECT_EQ(after, before);
    }
}

TEST_F(UpdateTransactionTest, RecoveryItselfCanBeInterruptedAndRunAgain) {
    // Killed after four renames, so the journal records renames that recovery must undo.
    ASSERT_EQ(commitAndKill(m_dir.path(), m_new, 4), SIGKILL);
    // Undo by hand only the newest rename, as a recovery killed after one step would have.
    const QString staging =
        QDir(path(QStringLiteral("Data")))
            .entryList({QStringLiteral(".staging-*")}, QDir::Dirs | QDir::Hidden)
            .value(0);
    ASSERT_FALSE(staging.isEmpty());
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Data/smcg.mem"))));
    ASSERT_TRUE(
        QFile::rename(path(QStringLiteral("Data/") + staging + QStringLiteral("/old/smcg.mem")),
                      path(QStringLiteral("Data/smcg.mem"))));
    // Recovery must cope with a rename that is already undone, restore the rest, and then remove
    // the staging folder.
    recover(RecoveryResult::RolledBack);
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smphb.mem"))), "old ranking");
    EXPECT_EQ(fileBytes(path(QStringLiteral("Data/smcg.mem"))), "old pool");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Data/") + staging)));
}
#endif

} // namespace
