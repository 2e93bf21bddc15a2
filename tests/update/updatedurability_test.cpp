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
#include <functional>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::function<void(const QString& path)> g_onSync;

} // namespace

extern "C" int fsync(int fd) {
    if (g_onSync) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        if (length > 0)
            g_onSync(QFile::decodeName(QByteArray(target, static_cast<qsizetype>(length))));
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
    EXPECT_TRUE(synced([](const Sync& s) {
        return s.path.startsWith(QStringLiteral("Setting/update.version"));
    })) << "the version record is on the disk";
}

} // namespace
