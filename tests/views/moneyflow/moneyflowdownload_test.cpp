/*
 * Drives MoneyFlowDownloader against a scripted local HTTP server and a temporary data folder.
 * Each download(kind, period) asks for one sort list, with t=gg for kind 1 and t=hy for kind 2,
 * and d set to the period. The request runs between the begin and end busy hooks. The body is
 * decoded into text and kept as a copy named by the kind's digit followed by the period, so kind 1
 * with period 10 is 110.txt. The cases pin which statuses succeed, show that failures, cancels and
 * write errors leave the earlier copy whole, and show that other kinds request nothing.
 */
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"
#include "views/moneyflow/moneyflowdownload.h"

#include "support/moneyflowdocuments.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace tamso;
using namespace tamso::test;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The target for kind 1, period 10: the base query with a=sort, t=gg and d=10 appended.
const QString kStocks10 = u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10"_s;
const QString kIndustries0 = u"/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"_s;

// A missing file reads as the marker <missing>, so a test can tell an absent copy from an empty
// one.
QByteArray readFile(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A downloader on a scripted server and a temporary data folder, counting its busy hooks.
class MoneyFlowDownloadTest : public ::testing::Test {
protected:
    // Every downloader made here counts into begun and ended, so a test can check one begin and
    // one end per download.
    MoneyFlowDownloader makeDownloader(const QUrl& base) {
        MoneyFlowDownloader downloader(client, base, dir.path());
        downloader.setBusyHooks([this] { ++begun; }, [this] { ++ended; });
        return downloader;
    }
    MoneyFlowDownloader makeDownloader() {
        return makeDownloader(server.url(u"/KS/SDA/Go.asp?sn=sm"_s));
    }
    // Path of a file in the data folder, where copies are written.
    QString copy(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }

    ScriptedHttpServer server;
    HttpClient client;
    QTemporaryDir dir;
    int begun = 0;
    int ended = 0;
};

// An ok response with only its status changed, so its body and headers stay those of ok.
ScriptedResponse withStatus(int status, QByteArray body) {
    ScriptedResponse response = ScriptedResponse::ok(std::move(body));
    response.status = status;
    return response;
}

} // namespace

TEST_F(MoneyFlowDownloadTest, StocksOverTenDaysAreKeptAs110) {
    const QByteArray body = threeItemStockDocument();
    ScriptedResponse response = ScriptedResponse::ok(body);
    // The service's announcement is not consulted: the body is GBK.
    response.headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    server.setResponse(kStocks10, response);
    MoneyFlowDownloader downloader = makeDownloader();

    // Kind 1 with period 10 gives both the target with d=10 and the copy name 110.txt. The copy
    // holds the raw body bytes, while text holds the decoded XML.
    const MoneyFlowDownload download = downloader.download(1, 10);

    EXPECT_TRUE(download.usable());
    EXPECT_EQ(server.targets(), QStringList{kStocks10});
    EXPECT_EQ(download.text, threeItemStockXml());
    EXPECT_EQ(readFile(copy("110.txt")), body);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
}

// One downloader per row, all on the same server; the copy name is the kind digit then the period,
// for example kind 2 with period 20 gives 220.txt.
TEST_F(MoneyFlowDownloadTest, StatusRules) {
    const struct {
        const char* name;
        int kind;
        int period;
        ScriptedResponse response;
        bool ok;
        const char* copyName;
    } cases[] = {
        {"industries real time", 2, 0, ScriptedResponse::ok("{\"a\":1}"), true, "20.txt"},
        {"404 is not kept", 1, 5, withStatus(404, "not here"), false, "15.txt"},
        {"401 succeeds", 2, 20, withStatus(401, "who"), true, "220.txt"},
        {"407 succeeds", 1, 1, withStatus(407, "proxy"), true, "11.txt"},
        {"500 fails", 2, 1, withStatus(500, "broken"), false, "21.txt"},
    };
    // 401 and 407 count as success and keep their body, while 404 and 500 fail and leave no copy.
    // The bodies are ASCII, so Latin-1 gives the same text as the downloader's decoding.
    for (const auto& c : cases) {
        const QString target = u"/KS/SDA/Go.asp?sn=sm&a=sort&t=%1&d=%2"_s.arg(
            c.kind == 1 ? u"gg"_s : u"hy"_s, QString::number(c.period));
        server.setResponse(target, c.response);
        MoneyFlowDownloader downloader = makeDownloader();
        const MoneyFlowDownload download = downloader.download(c.kind, c.period);
        EXPECT_EQ(server.targets().last(), target) << c.name;
        EXPECT_EQ(download.response.ok, c.ok) << c.name;
        EXPECT_EQ(download.text, c.ok ? QString::fromLatin1(c.response.body) : QString()) << c.name;
        // Only a successful reply is kept.
        EXPECT_EQ(download.copyWritten, c.ok) << c.name;
        EXPECT_EQ(readFile(copy(c.copyName)), c.ok ? c.response.body : QByteArray("<missing>"))
            << c.name;
    }
    // One begin and one end per row, whatever the status.
    EXPECT_EQ(begun, 5);
    EXPECT_EQ(ended, 5);
}

TEST_F(MoneyFlowDownloadTest, FailedRepliesKeepTheLastGoodCopy) {
    // The rows cover four failures: nothing listening, an error status, a connection closed at
    // half the body, and a body that stops after seven bytes.
    ScriptedResponse unavailable = withStatus(503, "<html>Service Unavailable</html>");
    ScriptedResponse cutAtHalf = ScriptedResponse::ok(threeItemStockDocument());
    cutAtHalf.closeAfter = cutAtHalf.body.size() / 2;
    ScriptedResponse stalled = ScriptedResponse::ok("partial body");
    stalled.pauseAfter = 7;
    const struct {
        const char* name;
        ScriptedResponse response;
        bool refused;
        HttpError error;
    } cases[] = {
        {"no service listening", {}, true, HttpError::ConnectFailed},
        {"503 error page", unavailable, false, HttpError::HttpStatus},
        {"reply cut at half", cutAtHalf, false, HttpError::Other},
        {"stalled reply times out", stalled, false, HttpError::Timeout},
    };
    // A 141 KiB earlier copy (144384 bytes) is rewritten before each row, so any partial write or
    // truncation would change it.
    const QByteArray earlier = QByteArray(141 * 1024, 'e');
    for (const auto& c : cases) {
        QFile old(copy("10.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(earlier);
        old.close();
        // For the refused row, the base points at a port the server reports as refusing, so the
        // connection fails before any request reaches it.
        const QUrl base = c.refused ? QUrl(u"http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm"_s.arg(
                                          ScriptedHttpServer::refusedPort()))
                                    : server.url(u"/KS/SDA/Go.asp?sn=sm"_s);
        server.setResponse(u"/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0"_s, c.response);
        MoneyFlowDownloader downloader = makeDownloader(base);
        // A one-second inactivity limit turns the stalled body into a Timeout quickly.
        downloader.options().inactivityTimeout = 1s;

        const MoneyFlowDownload download = downloader.download(1, 0);

        EXPECT_FALSE(download.usable()) << c.name;
        EXPECT_EQ(download.response.error, c.error) << c.name;
        EXPECT_TRUE(download.text.isEmpty()) << c.name;
        EXPECT_FALSE(download.copyWritten) << c.name;
        EXPECT_EQ(readFile(copy("10.txt")), earlier) << c.name;
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"10.txt"_s}) << c.name;
    }
    // Only the end hook is counted: it runs once for each of the four failures, including the
    // refused connection.
    EXPECT_EQ(ended, 4);
}

TEST_F(MoneyFlowDownloadTest, MissingDataFolderIsCreatedForTheCopy) {
    server.setResponse(kStocks10, ScriptedResponse::ok("body"));
    const QString dataDir = QDir(dir.path()).filePath(u"Data"_s);
    // The Data folder does not exist yet; it is created when the copy is written.
    MoneyFlowDownloader downloader(client, server.url(u"/KS/SDA/Go.asp?sn=sm"_s), dataDir);

    const MoneyFlowDownload download = downloader.download(1, 10);

    EXPECT_TRUE(download.copyWritten);
    EXPECT_EQ(readFile(QDir(dataDir).filePath(u"110.txt"_s)), QByteArray("body"));
}

TEST_F(MoneyFlowDownloadTest, FailedCopyStillGivesTheReply) {
    server.setResponse(kStocks10, ScriptedResponse::ok(threeItemStockDocument()));
    // A data folder below a plain file can be neither created nor written.
    QFile blocker(copy("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The data folder lies below a plain file, so it cannot be created. The reply is still usable,
    // and copyError is non-empty.
    MoneyFlowDownloader downloader(client, server.url(u"/KS/SDA/Go.asp?sn=sm"_s),
                                   QDir(blocker.fileName()).filePath(u"Data"_s));
    downloader.setBusyHooks([this] { ++begun; }, [this] { ++ended; });

    const MoneyFlowDownload download = downloader.download(1, 10);

    EXPECT_TRUE(download.response.ok);
    EXPECT_FALSE(download.copyWritten);
    EXPECT_FALSE(download.copyError.isEmpty());
    EXPECT_TRUE(download.usable());
    EXPECT_EQ(download.text, threeItemStockXml());
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(MoneyFlowDownloadTest, CancelEndsAStalledTransferAndKeepsTheEarlierCopy) {
    QFile old(copy("110.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier list");
    old.close();
    ScriptedResponse stalled;
    // A silent response sends nothing, so only the cancel or the 20-second inactivity limit can
    // end the transfer.
    stalled.silent = true;
    server.setResponse(kStocks10, stalled);
    MoneyFlowDownloader downloader = makeDownloader();
    downloader.options().inactivityTimeout = 20s;
    // The cancel fires once the server has received the request, in mid transfer. Finishing under
    // 5 seconds shows the cancel ended it, not the timeout.
    QObject::connect(&server, &ScriptedHttpServer::requestReceived, &server,
                     [&downloader] { downloader.cancel(); });

    QElapsedTimer clock;
    clock.start();
    const MoneyFlowDownload download = downloader.download(1, 10);

    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(download.cancelled());
    EXPECT_FALSE(download.usable());
    EXPECT_TRUE(download.text.isEmpty());
    EXPECT_FALSE(download.copyWritten);
    EXPECT_EQ(readFile(copy("110.txt")), QByteArray("earlier list"));
    EXPECT_EQ(ended, 1);

    // Cancelled while the busy display comes up, before the request: nothing is requested.
    MoneyFlowDownloader early(client, server.url(u"/KS/SDA/Go.asp?sn=sm"_s), dir.path());
    early.setBusyHooks([&early] { early.cancel(); }, {});
    EXPECT_TRUE(early.download(1, 10).cancelled());
    // The target count stays at 1, the request of the first download, so the early cancel sent
    // nothing.
    EXPECT_EQ(server.targets().size(), 1);
    // A cancel with no download running is forgotten.
    downloader.cancel();
    server.setResponse(kStocks10, ScriptedResponse::ok("later"));
    // The cancelling connection is dropped, so the next download runs to the end and shows the
    // idle cancel left nothing pending.
    QObject::disconnect(&server, &ScriptedHttpServer::requestReceived, &server, nullptr);
    EXPECT_TRUE(downloader.download(1, 10).usable());
}

TEST_F(MoneyFlowDownloadTest, CopyReplacesAnOlderFileWhole) {
    QFile old(copy("110.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // 4096 bytes of x are followed by a five-byte reply. A write in place would leave the tail, so
    // equality shows the file is replaced whole.
    old.write(QByteArray(4096, 'x'));
    old.close();
    server.setResponse(kStocks10, ScriptedResponse::ok("short"));
    MoneyFlowDownloader downloader = makeDownloader();
    downloader.download(1, 10);
    EXPECT_EQ(readFile(copy("110.txt")), QByteArray("short"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"110.txt"_s});
}

TEST_F(MoneyFlowDownloadTest, OtherKindsRequestNothing) {
    MoneyFlowDownloader downloader = makeDownloader();
    // Only kinds 1 and 2 make a request; 0, 3 and -1 return with requested false, call no hook and
    // write no file.
    for (const int kind : {0, 3, -1}) {
        const MoneyFlowDownload download = downloader.download(kind, 0);
        EXPECT_FALSE(download.requested) << kind;
    }
    EXPECT_TRUE(server.targets().isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(begun, 0);
    EXPECT_EQ(ended, 0);
}
