// Item 19: what an update moves into place is on the disk before the update counts as done.
// This program replaces fsync() for the update library linked into it: each call is recorded
// with the state of the program directory at that moment, then passed to the kernel.
#include "fakechannel.h"
#include "platform/filefixtures.h"
#include "update/signingkeys.h"
#include "update/trustedkeys.h"
#include "update/updaterun.h"
#include "update/updatetransaction.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::function<void(const QString& path)> g_onSync;
// When set, fsync() of a file it returns true for fails with EIO, as on a failing disk.
std::function<bool(const QString& path)> g_failSync;

} // namespace

extern "C" int fsync(int fd) {
    if (g_onSync || g_failSync) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        const QString path =
            length > 0 ? QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length)))
                       : QString();
        if (g_onSync && !path.isEmpty())
            g_onSync(path);
        if (g_failSync && !path.isEmpty() && g_failSync(path)) {
            errno = EIO;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using namespace tamso;
using tamso::test::FakeChannel;
using tamso::test::putFile;
using tamso::test::releaseKeyPair;
using tamso::test::trustedKeyPair;

struct Sync {
    QString path;         // relative to the program directory
    bool journalThere;    // the update journal existed at that moment
    bool newRankingThere; // Data/smphb.mem already held the new content
};

TEST(UpdateDurability, FlushesStagedFilesBeforeTheCommitAndTheFoldersAfterTheRenames) {
    QTemporaryDir dir;
    const QDir programDir(dir.path());
    putFile(programDir.filePath(QStringLiteral("Data/smphb.mem")), "old ranking");
    FakeChannel channel;
    const QByteArray newRanking = "new ranking";
    channel.publish({{QStringLiteral("Data/smphb.mem"), newRanking},
                     {QStringLiteral("Setting/tamso.upd"), "program 2"}},
                    3, releaseKeyPair().secretKey);
    TrustedKeys keys;
    keys.add(trustedKeyPair().publicKey);
    const QString journal = updateJournalFile(dir.path());
    const QString ranking = programDir.filePath(QStringLiteral("Data/smphb.mem"));
    std::vector<Sync> syncs;
    g_onSync = [&](const QString& path) {
        syncs.push_back({programDir.relativeFilePath(path), QFileInfo::exists(journal),
                         test::fileBytes(ranking) == newRanking});
    };
    const std::atomic_bool cancel{false};
    const UpdateOutcome outcome = runUpdate(dir.path(), keys, channel, cancel);
    g_onSync = nullptr;
    ASSERT_EQ(outcome.status, UpdateStatus::Updated) << outcome.detail.toStdString();

    const auto synced = [&](const std::function<bool(const Sync&)>& matches) {
        return std::any_of(syncs.cbegin(), syncs.cend(), matches);
    };
    const QRegularExpression stagedFile(QStringLiteral("^(Data|Setting)/\\.staging-\\w+/new/"));
    const QRegularExpression stagingFolder(QStringLiteral("^Data/\\.staging-\\w+/new$"));
    for (const QString& name : {QStringLiteral("smphb.mem"), QStringLiteral("tamso.upd")})
        EXPECT_TRUE(synced([&](const Sync& s) {
            return stagedFile.match(s.path).hasMatch() && s.path.endsWith(name) && !s.journalThere;
        })) << "the staged "
            << name.toStdString() << " is flushed before the commit";
    EXPECT_TRUE(synced([&](const Sync& s) {
        return stagingFolder.match(s.path).hasMatch() && !s.journalThere && !s.newRankingThere;
    })) << "the staging folder is flushed before the commit";
    for (const QString& folder : {QStringLiteral("Data"), QStringLiteral("Setting")})
        EXPECT_TRUE(synced([&](const Sync& s) {
            return s.path == folder && s.journalThere && s.newRankingThere;
        })) << folder.toStdString()
            << " is flushed after the renames, before the journal goes";
    EXPECT_TRUE(synced([](const Sync& s) {
        return s.path.startsWith(QStringLiteral("Data/.update-journal"));
    })) << "the journal is on the disk before the first rename";
    EXPECT_TRUE(synced([&](const Sync& s) {
        return stagedFile.match(s.path).hasMatch() && s.path.contains(u"update.version") &&
               !s.journalThere;
    })) << "the version record is on the disk before the commit counts on it";
}

// The version record and the kept keys are part of the commit: when one cannot be written, the
// update fails and every file stays as it was, the record included. Reported as a success, the
// new files would sit under the old record, and the old manifest could be applied over them.
TEST(UpdateDurability, ARecordThatCannotBeWrittenFailsTheUpdateAndChangesNothing) {
    for (const QString& record : {QStringLiteral("update.version"), QStringLiteral("keys.json")}) {
        SCOPED_TRACE(record.toStdString());
        QTemporaryDir dir;
        const QDir programDir(dir.path());
        const QString ranking = programDir.filePath(QStringLiteral("Data/smphb.mem"));
        putFile(ranking, "old ranking");
        FakeChannel channel;
        channel.publish({{QStringLiteral("Data/smphb.mem"), "new ranking"}}, 3,
                        releaseKeyPair().secretKey);
        TrustedKeys keys;
        keys.add(trustedKeyPair().publicKey);
        const auto before = test::treeOf(dir.path());
        g_failSync = [&](const QString& path) { return path.contains(record); };
        const std::atomic_bool cancel{false};
        const UpdateOutcome outcome = runUpdate(dir.path(), keys, channel, cancel);
        g_failSync = nullptr;

        EXPECT_EQ(outcome.status, UpdateStatus::Failed) << outcome.detail.toStdString();
        EXPECT_EQ(outcome.problem, UpdateProblem::LocalFiles);
        EXPECT_TRUE(outcome.detail.contains(record)) << outcome.detail.toStdString();
        EXPECT_EQ(test::treeOf(dir.path()), before);

        ASSERT_EQ(runUpdate(dir.path(), keys, channel, cancel).status, UpdateStatus::Updated)
            << "once the disk works again the update goes through";
        EXPECT_EQ(test::fileBytes(ranking), "new ranking");
    }
}

} // namespace
