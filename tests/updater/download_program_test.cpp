// Runs the built Download program against a channel on a scripted server on 127.0.0.1.
#include "platform/filefixtures.h"
#include "servedchannel.h"
#include "update/fakechannel.h"
#include "update/signingkeys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tamso;
using namespace tamso::test;

namespace {

// The outcome of one run of the Download program: its exit code and everything it wrote to stderr.
struct DownloadRun {
    int exitCode = -1; // -1: it crashed, was killed or did not finish in time
    QString err;
};

// Runs Download with arguments while the test's event loop serves the channel; duringRun may
// act on the running process (kill it).
DownloadRun runDownload(const QStringList& arguments,
                        const std::function<void(QProcess&)>& duringRun = {},
                        bool offscreenWindow = false, int deadlineMs = 60000) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the windowed mode run without a display.
    if (offscreenWindow)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // The loop ends at whichever comes first: the process finishes, the process fails, or the
    // deadline passes. The test's own event loop keeps the scripted server answering meanwhile.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // TAMSO_DOWNLOAD_PATH is a string-literal macro naming the built program.
    process.start(QStringLiteral(TAMSO_DOWNLOAD_PATH), arguments);
    // duringRun runs after start and before the loop, so connections it makes to server signals
    // are in place before any request is served.
    if (duringRun)
        duringRun(process);
    deadline.start(deadlineMs);
    // A start failure can already have emitted errorOccurred, which would quit before exec runs.
    // The state check keeps the loop from then waiting the full deadline.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // A process still running after the deadline is killed and awaited, so its stderr can still be
    // read in full.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    DownloadRun run;
    run.err = QString::fromUtf8(process.readAllStandardError());
    // exitCode stays -1 unless the process exited normally. A kill by duringRun or by the deadline
    // counts as a crash exit.
    if (process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::Timedout &&
        process.error() != QProcess::FailedToStart)
        run.exitCode = process.exitCode();
    return run;
}

// The largest resident memory any finished child of this test program reached, in MiB.
long peakChildResidentMiB() {
    // RUSAGE_CHILDREN covers only children already waited for, and its peak is the largest over
    // the whole test program, not just the latest run.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024; // Linux reports kilobytes
}

class DownloadProgramTest : public ::testing::Test {
protected:
    // The trusted root public key goes into Setting/update.pub. The channel then publishes version
    // 5 signed by the release key, which expectUpdated checks later.
    void SetUp() override {
        putFile(path(QStringLiteral("Setting/update.pub")),
                encodeKeyText(trustedKeyPair().publicKey));
        putFile(path(QStringLiteral("Data/smphb.mem")), "old ranking");
        putFile(path(QStringLiteral("Data/code.dat")), "codes");
        m_channel.publish(publication(), 5, releaseKeyPair().secretKey);
    }

    // code.dat matches the file already on disk, so only smphb.mem and smcg.mem differ. Their
    // sizes, 300000 and 200000 bytes, leave room for the cuts at 50000 and the pause at 100000
    // used below.
    static std::vector<std::pair<QString, QByteArray>> publication() {
        return {{QStringLiteral("Data/smphb.mem"), QByteArray(300000, 'r')},
                {QStringLiteral("Data/code.dat"), "codes"},
                {QStringLiteral("Data/smcg.mem"), QByteArray(200000, 'p')}};
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    // --headless must come first, because the window test replaces element 0 with another mode
    // flag.
    QStringList headlessArguments() const {
        return {QStringLiteral("--headless"), QStringLiteral("--program-dir"), m_dir.path(),
                m_channel.updateAddress().toString()};
    }
    // The data files a user sees (the updater's own working files start with a dot).
    QMap<QString, QByteArray> dataFiles() const {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(path(QStringLiteral("Data"))).entryList(QDir::Files))
            files.insert(name, fileBytes(path(QStringLiteral("Data/") + name)));
        return files;
    }
    void expectUpdated() {
        for (const auto& [file, content] : publication())
            EXPECT_EQ(fileBytes(path(file)), content) << file.toStdString();
        // The version record starts with the applied version on a line of its own.
        EXPECT_TRUE(fileBytes(path(QStringLiteral("Setting/update.version"))).startsWith("5\n"));
    }

    QTemporaryDir m_dir;
    ScriptedHttpServer m_server;
    // Declared after m_server, so it is built after the server it takes by reference and destroyed
    // before it.
    ServedChannel m_channel{m_server};
};

TEST_F(DownloadProgramTest, ACleanUpdateReplacesTheChangedFiles) {
    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectUpdated();
    // File targets are keyed by content, so the unchanged code.dat, whose content is "codes", must
    // never have been requested.
    EXPECT_FALSE(m_server.targets().contains(ServedChannel::fileTarget("codes")))
        << "an unchanged file is not fetched";
    EXPECT_TRUE(run.err.contains(QStringLiteral("Data/smcg.mem: verified")))
        << run.err.toStdString();
}

TEST_F(DownloadProgramTest, TheWindowUpdatesAndQuitsWhenDone) {
    QStringList arguments = headlessArguments();
    // Swapping --headless for --quit-when-done runs the windowed mode, shown offscreen by
    // runDownload's third argument.
    arguments.replace(0, QStringLiteral("--quit-when-done"));
    const DownloadRun run = runDownload(arguments, {}, true);

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectUpdated();
}

TEST_F(DownloadProgramTest, AnUpToDateChannelFetchesOnlyTheManifestAndItsSignature) {
    // Every data file already matches the publication, so no file has to be fetched.
    for (const auto& [file, content] : publication())
        putFile(path(file), content);

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The exact list, in order, is the key requests, then the manifest, then its signature.
    EXPECT_EQ(m_server.targets(),
              ServedChannel::keyTargets() +
                  QStringList({QString::fromLatin1(ServedChannel::kUpdateTarget),
                               ServedChannel::signatureTarget()}));
}

TEST_F(DownloadProgramTest, WhatDoesNotVerifyChangesNothing) {
    const struct {
        const char* name;
        std::function<void()> spoil;
        const char* reason; // in the refusal on stderr
    } cases[] = {
        {"a tampered file",
         [this] {
             // The replacement has the right size but wrong bytes, so only the SHA-256 check can
             // catch it.
             m_server.setResponse(ServedChannel::fileTarget(QByteArray(200000, 'p')),
                                  ScriptedResponse::ok(QByteArray(200000, 'X')));
         },
         "Data/smcg.mem does not match its size and SHA-256"},
        {"a manifest signed by an untrusted key",
         [this] { m_channel.publish(publication(), 5, strangerKeyPair().secretKey); },
         "signature does not verify"},
        {"a manifest older than the one applied last",
         [this] { putFile(path(QStringLiteral("Setting/update.version")), "9\n"); },
         "older than version 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        // The snapshot is taken after spoil, since one spoil writes update.version into the
        // folder.
        const auto before = treeOf(m_dir.path());

        const DownloadRun run = runDownload(headlessArguments());

        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("refused, nothing changed")) &&
                    run.err.contains(QLatin1String(c.reason)))
            << run.err.toStdString();
        EXPECT_EQ(treeOf(m_dir.path()), before);
        // Restores the good publication and removes any version record, so each case starts from
        // SetUp's state.
        m_channel.publish(publication(), 5, releaseKeyPair().secretKey);
        QFile::remove(path(QStringLiteral("Setting/update.version")));
    }
}

TEST_F(DownloadProgramTest, AServerDyingMidDownloadLeavesEveryDataFileAsItWas) {
    // The body goes out in 16 KiB chunks and the connection closes after 50000 of its 200000
    // bytes.
    ScriptedResponse truncated = ScriptedResponse::ok(QByteArray(200000, 'p'));
    truncated.chunkSize = 16384;
    truncated.closeAfter = 50000;
    m_server.setResponse(ServedChannel::fileTarget(QByteArray(200000, 'p')), truncated);
    // Once it broke off, nothing answers any more.
    QObject::connect(&m_server, &ScriptedHttpServer::requestReceived, &m_server, [this] {
        if (m_server.targets().last() == ServedChannel::fileTarget(QByteArray(200000, 'p')))
            m_server.stopListening();
    });
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains(QLatin1String("failed, nothing changed: cannot fetch Data/smcg.mem")))
        << run.err.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST_F(DownloadProgramTest, AKilledUpdaterLeavesEveryDataFileAsItWasAndTheNextRunRecovers) {
    const QByteArray second(200000, 'p');
    // The server holds the body after 100000 bytes and signals paused; that signal kills the
    // updater mid-download.
    ScriptedResponse paused = ScriptedResponse::ok(second);
    paused.pauseAfter = 100000;
    m_server.setResponse(ServedChannel::fileTarget(second), paused);
    // Only plain data files are compared, because the killed run may leave its dot-named working
    // files behind.
    const auto before = dataFiles();

    const DownloadRun killed = runDownload(headlessArguments(), [this](QProcess& process) {
        QObject::connect(&m_server, &ScriptedHttpServer::paused, &process, &QProcess::kill);
    });

    EXPECT_EQ(killed.exitCode, -1) << "the updater was to be killed mid-download";
    EXPECT_EQ(dataFiles(), before);

    // The second run gets the full body and must both finish the update and clear away the killed
    // run's staging folder.
    m_server.setResponse(ServedChannel::fileTarget(second), ScriptedResponse::ok(second));
    const DownloadRun next = runDownload(headlessArguments());
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    expectUpdated();
    EXPECT_EQ(QDir(path(QStringLiteral("Data")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(QStringLiteral(".staging")),
              QStringList())
        << "the killed run's staging folder is gone";
}

// Item 15 against the real program: once version 5 is applied, another manifest of version 5
// (signed, but other bytes) is a replay and changes nothing.
TEST_F(DownloadProgramTest, AReplayedManifestOfTheAppliedVersionIsRefused) {
    // The first run applies version 5 and records it.
    ASSERT_EQ(runDownload(headlessArguments()).exitCode, 0);
    // Same version number, different content: the record shows a different version-5 manifest was
    // applied, so this one must be refused.
    m_channel.publish({{QStringLiteral("Data/smphb.mem"), "old ranking"}}, 5,
                      releaseKeyPair().secretKey);
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("refused, nothing changed: the manifest of "
                                               "version 5 differs from the one applied before")))
        << run.err.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

// Items 15 and 18 against the real program: a damaged version record fails closed and says how to
// recover; a symbolic link at a staging folder's name is reported and its target left alone.
TEST_F(DownloadProgramTest, ADamagedRecordOrALinkedStagingFolderChangesNothing) {
    QTemporaryDir outside;
    putFile(QDir(outside.path()).filePath(QStringLiteral("precious.txt")), "keep me");
    const QString record = path(QStringLiteral("Setting/update.version"));
    const QString staging = path(QStringLiteral("Data/.staging-Evil01"));
    const struct {
        const char* what;
        std::function<void()> arrange;
        QStringList said; // on stderr
    } cases[] = {
        {"a damaged version record",
         [&] { putFile(record, "five\n"); },
         {QStringLiteral("refused, nothing changed"), QStringLiteral("update.version"),
          QStringLiteral("delete"), QStringLiteral("to accept the channel's current version")}},
        {"a symlinked staging folder",
         [&] { QFile::link(outside.path(), staging); },
         {QStringLiteral("failed, nothing changed"),
          QStringLiteral(".staging-Evil01 is a symbolic link")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are cleared before each case. Removing a link removes only the link, never
        // its target.
        QFile::remove(record);
        QFile::remove(staging);
        c.arrange();
        const auto before = treeOf(m_dir.path());
        const auto outsideBefore = treeOf(outside.path());

        const DownloadRun run = runDownload(headlessArguments());

        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(run.err.contains(part)) << run.err.toStdString();
        EXPECT_EQ(treeOf(m_dir.path()), before);
        // The link's target folder must be untouched, not just the program folder.
        EXPECT_EQ(treeOf(outside.path()), outsideBefore);
    }
}

// A FIFO at the name of one of the updater's own files would block it for good on opening:
// each is opened without waiting, found not to be a regular file, and named in the failure.
TEST_F(DownloadProgramTest, AFifoAtAnOwnFileNameFailsAtOnceNamingIt) {
    // The updater's own files in Setting and Data; each pass puts a FIFO at one of these names.
    const QString own[] = {
        QStringLiteral("Setting/update.version"), QStringLiteral("Setting/keys.json"),
        QStringLiteral("Setting/update.pub"), QStringLiteral("Data/.update-journal"),
        QStringLiteral("Data/.update-lock")};
    // The root key is saved because replacing update.pub with a FIFO destroys it; it is written
    // back after that pass.
    const QByteArray rootKey = fileBytes(path(QStringLiteral("Setting/update.pub")));
    for (const QString& name : own) {
        SCOPED_TRACE(name.toStdString());
        const QString fifo = path(name);
        QFile::remove(fifo);
        // A FIFO opened for reading blocks until a writer appears. The shorter 15 s deadline turns
        // such a hang into exit code -1.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const auto before = dataFiles();

        const DownloadRun run = runDownload(headlessArguments(), {}, false, 15000);

        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // section(-1) keeps the part after the last slash, so the error only has to name the file
        // itself.
        EXPECT_TRUE(run.err.contains(name.section(u'/', -1))) << run.err.toStdString();
        EXPECT_EQ(dataFiles(), before);
        EXPECT_FALSE(QFileInfo(fifo).isFile()) << "the FIFO is left for the user";
        QFile::remove(fifo);
        if (name == u"Setting/update.pub")
            putFile(fifo, rootKey);
    }
    // Every FIFO has been removed and the root key put back, so this run must update normally.
    EXPECT_EQ(runDownload(headlessArguments()).exitCode, 0) << "without the FIFOs it updates";
}

TEST_F(DownloadProgramTest, AnUnreachableServiceFailsWithAClearMessage) {
    // Nothing listens at the channel's address, so the very first request fails.
    m_server.stopListening();
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("cannot be reached"))) << run.err.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

// Item 14: an expired manifest is refused with a clear message.
TEST_F(DownloadProgramTest, AnExpiredManifestIsRefused) {
    // The manifest carries an expiry one day in the past.
    m_channel.publish(publication(), 5, releaseKeyPair().secretKey, daysFromNow(-1));
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("refused, nothing changed: the manifest expired")))
        << run.err.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

// Item 20: a manifest signed by a release key is refused when the keys.json naming that key is
// not signed by the root the program trusts.
TEST_F(DownloadProgramTest, AReleaseKeyTheRootDidNotVouchForIsRefused) {
    // The keys list names the real release key but is signed by a stranger, so the manifest's
    // valid release signature must not be enough.
    m_channel.serveKeys(publishedKeysOf(strangerKeyPair().secretKey, {releaseKeyPair().publicKey}));
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("keys.json is not signed by the root key")))
        << run.err.toStdString();
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

// Item 17: a 400 MiB error page (streamed by the server, never built in memory) is neither kept
// nor read to its end.
TEST_F(DownloadProgramTest, AnEndlessErrorPageKeepsTheUpdaterSmall) {
    ScriptedResponse endless;
    endless.status = 404;
    // The body is 400 MiB and generated as it is sent. A peak under 100 MiB shows the updater
    // neither stored it nor read it to the end.
    endless.generatedBodySize = qint64(400) * 1024 * 1024;
    m_server.setResponse(QString::fromLatin1(ServedChannel::kUpdateTarget), endless);
    const auto before = treeOf(m_dir.path());

    const DownloadRun run = runDownload(headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("cannot fetch the manifest")) &&
                run.err.contains(QLatin1String("HTTP status 404")))
        << run.err.toStdString();
    EXPECT_LT(peakChildResidentMiB(), 100);
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

// Item 17: a manifest sent at 2 bytes/s stops at the transfer's deadline (shortened here to
// 1 s of grace at the default 4 KiB/s).
TEST_F(DownloadProgramTest, AManifestTrickledAtTwoBytesASecondStopsAtItsDeadline) {
    // The real manifest is sent one byte every 500 ms, two bytes a second, so it would arrive
    // intact but only very slowly.
    const QByteArray manifest = manifestJson(manifestOf(publication(), 5));
    ScriptedResponse trickle = ScriptedResponse::ok(manifest);
    trickle.chunkSize = 1;
    trickle.chunkIntervalMs = 500;
    m_server.setResponse(QString::fromLatin1(ServedChannel::kUpdateTarget), trickle);
    const auto before = treeOf(m_dir.path());
    QElapsedTimer clock;
    clock.start();

    // --min-speed-after 1 is put before the usual arguments to shorten the grace before the speed
    // check applies.
    const DownloadRun run =
        runDownload(QStringList{QStringLiteral("--min-speed-after"), QStringLiteral("1")} +
                    headlessArguments());

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("the server is too slow"))) << run.err.toStdString();
    // Ten seconds leaves room for start-up; a run held by the trickle would take far longer.
    EXPECT_LT(clock.elapsed(), 10000) << "the trickle held the updater";
    EXPECT_EQ(treeOf(m_dir.path()), before);
}

TEST(DownloadProgramUsage, AWrongCommandLineExitsWithTwoAndTheUsage) {
    // The cases cover a missing address, two addresses, an unknown option, an ftp scheme, text
    // that is not an address, and --program-dir with no value. Each must exit with code 2 and
    // print the usage.
    const QStringList cases[] = {
        {},
        {QStringLiteral("--headless")},
        {QStringLiteral("http://127.0.0.1:1/a"), QStringLiteral("http://127.0.0.1:1/b")},
        {QStringLiteral("--bogus"), QStringLiteral("http://127.0.0.1:1/a")},
        {QStringLiteral("--headless"), QStringLiteral("ftp://127.0.0.1/a")},
        {QStringLiteral("--headless"), QStringLiteral("not an address")},
        {QStringLiteral("http://127.0.0.1:1/a"), QStringLiteral("--program-dir")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const DownloadRun run = runDownload(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("usage: Download"))) << run.err.toStdString();
    }
}

} // namespace
