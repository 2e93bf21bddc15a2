/*
 * Tests the HTTP client against a local scripted server. Each test scripts a response for a target
 * path, then calls the blocking get() or start(), which hands back an HttpTransfer, and checks the
 * result's ok flag, status, error kind, body and message, along with what the server recorded. The
 * fixture's one client and one server are shared by every call in a test, so looping cases
 * re-script the same path and count requests from a saved starting size. Asynchronous tests drive
 * the Qt event loop through waitUntil in a fixed order: start, wait for the paused or partial
 * state, check, resumePaused, wait for finished.
 */
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tamso {
// Names the kind in failure messages.
void PrintTo(HttpError error, std::ostream* out) {
    *out << httpErrorName(error).toStdString();
}
} // namespace tamso

using namespace tamso;
using namespace tamso::test;
using namespace std::chrono_literals;

namespace {

// Every wait of these tests ends, at the latest, after this long.
constexpr std::chrono::seconds kWaitLimit{10};

// Runs the event loop until done() holds or the wait limit passes.
bool waitUntil(const std::function<bool()>& done) {
    // The deadline is fixed once before the loop, so the whole wait is bounded by kWaitLimit no
    // matter how many events keep arriving.
    const QDeadlineTimer deadline(kWaitLimit);
    QTimer wakeUp; // lets the loop look at the deadline while nothing else happens
    // WaitForMoreEvents can block while nothing happens; the 50 ms tick makes processEvents return
    // at least that often, so an expired deadline is noticed within about 50 ms even when the
    // server goes quiet.
    wakeUp.start(50);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // done() is read once more instead of returning false on expiry, so a condition that became
    // true during the last pass still counts as success.
    return done();
}

// Fills the body with a repeating cycle of the 23 letters 'a' to 'w'; for example, size 25 gives
// "a…w" followed by "ab". A slice taken from the wrong offset then usually differs from the
// expected bytes.
QByteArray patternBody(qsizetype size) {
    // Uninitialized skips zero-filling, since the loop overwrites every byte.
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + i % 23);
    return body;
}

// Counts the signals of a transfer and remembers its progress reports.
struct TransferWatch {
    // Both lambdas capture this, so the watch must stay alive for as long as the transfer can
    // emit. The transfer is the context object, so the connections end when the transfer is
    // destroyed.
    explicit TransferWatch(HttpTransfer& transfer) {
        QObject::connect(&transfer, &HttpTransfer::progress, &transfer,
                         [this](qint64 received, qint64 total) {
                             // Reports are kept in arrival order as (received, total), so tests
                             // can read the latest one and check that received never goes down.
                             reports.append({received, total});
                         });
        QObject::connect(&transfer, &HttpTransfer::finished, &transfer, [this] { ++finished; });
    }
    QList<std::pair<qint64, qint64>> reports;
    int finished = 0;
};

// Each test gets a fresh server and client. SetUp aborts at once when the server is not listening,
// because otherwise every case would fail later as a confusing connection error.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.isListening()); }

    // Short enough that a fault shows as a quick failure instead of a hanging test.
    static HttpOptions testOptions(std::chrono::seconds inactivity = 5s) {
        // Only the inactivity time-out departs from the HttpOptions defaults; tests that need
        // maxBodySize, keepErrorBody or pace change those on the returned copy.
        HttpOptions options;
        options.inactivityTimeout = inactivity;
        return options;
    }

    HttpResult get(const QString& target, const HttpOptions& options = testOptions()) {
        // Resolves the path against the scripted server's address and waits for the whole result.
        return m_client.get(m_server.url(target), options);
    }

    ScriptedHttpServer m_server;
    HttpClient m_client;
};

// The table shows that 2xx, 401 and 407 count as ok, while other 4xx and 5xx statuses fail as
// HttpStatus. In every case the body is returned, and a message is present only on failure.
TEST_F(HttpClientTest, StatusDecidesSuccessAndTheBodyIsAlwaysKept) {
    struct Case {
        int status;
        bool ok;
        HttpError error;
    };
    const Case cases[] = {
        {200, true, HttpError::None},        {203, true, HttpError::None},
        {401, true, HttpError::None},        {407, true, HttpError::None},
        {400, false, HttpError::HttpStatus}, {404, false, HttpError::HttpStatus},
        {500, false, HttpError::HttpStatus}, {503, false, HttpError::HttpStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString target = QStringLiteral("/status/%1").arg(c.status);
        ScriptedResponse response = ScriptedResponse::ok("body of " + QByteArray::number(c.status));
        response.status = c.status;
        // The 401 carries a challenge the client could answer; the request count at the end shows
        // that it never does.
        if (c.status == 401)
            response.headers.emplaceBack("WWW-Authenticate", "Basic realm=\"service\"");
        m_server.setResponse(target, response);

        const HttpResult result = get(target);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.body, response.body);
        EXPECT_EQ(result.message.isEmpty(), c.ok) << result.message.toStdString();
    }
    // Exactly one request per case, eight in all, proves that a failing status is not retried and
    // that no authentication round follows the 401.
    EXPECT_EQ(m_server.requests().size(), std::size(cases)); // no retry, no authentication round
}

TEST_F(HttpClientTest, SendsAnHttp10GetWithTheServiceHeaders) {
    // The query string with '&' and '=' must reach the server byte for byte, as the request-line
    // check below requires.
    const QString target = QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10");
    m_server.setResponse(target, ScriptedResponse::ok("x"));

    ASSERT_TRUE(get(target).ok);

    ASSERT_EQ(m_server.requests().size(), 1);
    const RecordedRequest& request = m_server.requests().first();
    // The request must be a plain HTTP/1.0 GET of the path and query as given.
    EXPECT_TRUE(request.raw.startsWith("GET /KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10 HTTP/1.0\r\n"))
        << request.raw.toStdString();
    EXPECT_EQ(request.headerValues("User-Agent"),
              QList<QByteArray>{"Mozilla/4.0 (compatible; ICS)"});
    EXPECT_EQ(request.headerValues("Accept"),
              QList<QByteArray>{"image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"});
    // Host must carry the port as well, since the server does not listen on the default port.
    EXPECT_EQ(request.headerValues("Host"),
              QList<QByteArray>{"127.0.0.1:" + QByteArray::number(m_server.port())});
    // Each listed header must be absent from the request.
    for (const char* absent :
         {"Pragma", "Cache-Control", "Authorization", "Proxy-Authorization", "Accept-Encoding"})
        EXPECT_TRUE(request.headerValues(absent).isEmpty()) << absent;
}

TEST_F(HttpClientTest, ReportsConnectionAndNameLookupFailures) {
    struct Case {
        const char* name;
        QUrl url;
        HttpError error;
    };
    // A name longer than 255 characters does not fit in a DNS query: the resolver refuses it
    // before sending anything, so the lookup fails at once even on a machine without name servers.
    const QString label(63, u'n');
    const QString unresolvable = QStringLiteral("http://%1.%1.%1.%1.invalid/").arg(label);
    const Case cases[] = {
        {"refused",
         QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(ScriptedHttpServer::refusedPort())),
         HttpError::ConnectFailed},
        {"unresolvable", QUrl(unresolvable), HttpError::NameLookupFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult result = m_client.get(c.url, testOptions());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error) << result.message.toStdString();
        // Both failures happen before any response arrives, so the status stays 0 and the body is
        // empty, yet the message must still explain the failure.
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_FALSE(result.message.isEmpty());
    }
}

// addRedirectChain returns the first target of a chain of c.hops redirects ending at final. With 5
// hops the client makes 5 redirect requests plus the final one, 6 in total. With 6 hops it makes 6
// requests, receives the sixth redirect, does not follow it, and never asks for final.
TEST_F(HttpClientTest, FollowsFiveRedirectionsAndRefusesTheSixth) {
    struct Case {
        int hops;
        bool ok;
        HttpError error;
    };
    const Case cases[] = {{1, true, HttpError::None},
                          {5, true, HttpError::None},
                          {6, false, HttpError::TooManyRedirects}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hops);
        const QString prefix = QStringLiteral("/hops%1").arg(c.hops);
        const QString final = prefix + QStringLiteral("-final");
        m_server.setResponse(final, ScriptedResponse::ok("arrived"));
        const QString first = m_server.addRedirectChain(prefix, c.hops, final);
        // The server's records pile up across cases, so this case counts only the requests made
        // after this size.
        const qsizetype before = m_server.requests().size();

        const HttpResult result = get(first);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error, c.error);
        // A refused chain reports no body, not even the body of the last redirect response.
        EXPECT_EQ(result.body, c.ok ? QByteArray("arrived") : QByteArray());
        EXPECT_EQ(m_server.targets().mid(before).contains(final), c.ok);
        EXPECT_EQ(m_server.requests().size() - before, c.ok ? c.hops + 1 : c.hops);
    }
}

// Non-web addresses must fail as Other whether they are given directly, empty, or reached through
// a redirect. Only the two redirecting paths may ever reach the server: the file address is never
// opened, and the ftp redirect to the server's own port is never sent.
TEST_F(HttpClientTest, FetchesOnlyWebAddressesAlsoThroughRedirections) {
    m_server.setResponse(QStringLiteral("/to-file"),
                         ScriptedResponse::redirect("file:///etc/hostname"));
    m_server.setResponse(
        QStringLiteral("/to-ftp"),
        ScriptedResponse::redirect("ftp://127.0.0.1:" + QByteArray::number(m_server.port()) + "/"));
    const QUrl addresses[] = {
        QUrl(QStringLiteral("file:///etc/hostname")),
        QUrl(),
        m_server.url(QStringLiteral("/to-file")),
        m_server.url(QStringLiteral("/to-ftp")),
    };
    for (const QUrl& address : addresses) {
        SCOPED_TRACE(address.toString().toStdString());
        const HttpResult result = m_client.get(address, testOptions());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, HttpError::Other);
        EXPECT_TRUE(result.body.isEmpty());
        EXPECT_FALSE(result.message.isEmpty());
    }
    EXPECT_EQ(m_server.targets(),
              (QStringList{QStringLiteral("/to-file"), QStringLiteral("/to-ftp")}));
}

TEST_F(HttpClientTest, AStalledServerTimesOutKeepingWhatArrived) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        QByteArray kept;
    };
    // With silent set, no response is sent at all. With pauseAfter = 1, only "f" of the body is
    // sent before the server stops. With the 1 s inactivity limit, both cases must end as Timeout,
    // and the partial case keeps its one byte.
    ScriptedResponse silent;
    silent.silent = true;
    ScriptedResponse stalledInBody = ScriptedResponse::ok("first byte|never sent");
    stalledInBody.pauseAfter = 1;
    const Case cases[] = {{"no answer", silent, {}}, {"stalled in the body", stalledInBody, "f"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setResponse(QStringLiteral("/stall"), c.response);
        const HttpResult result = get(QStringLiteral("/stall"), testOptions(1s));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, HttpError::Timeout) << result.message.toStdString();
        EXPECT_EQ(result.body, c.kept);
    }
}

TEST_F(HttpClientTest, ATruncatedReplyFailsKeepingWhatArrived) {
    // The server announces 100 bytes but closes after 40. The 200 status is still reported, but
    // the transfer fails as Other and keeps exactly those 40 bytes.
    ScriptedResponse truncated = ScriptedResponse::ok(patternBody(100));
    truncated.closeAfter = 40;
    m_server.setResponse(QStringLiteral("/cut"), truncated);

    const HttpResult result = get(QStringLiteral("/cut"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, HttpError::Other);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, truncated.body.left(40));
}

TEST_F(HttpClientTest, ABodyOverTheLimitFails) {
    struct Case {
        const char* name;
        qsizetype size;
        bool announced;
        bool ok;
    };
    const Case cases[] = {
        {"announced, too large", 5000, true, false},
        {"unannounced, too large", 5000, false, false},
        {"at the limit", 1000, true, true},
        {"unannounced, at the limit", 1000, false, true},
    };
    // With a limit of 1000 and 300-byte chunks, an unannounced 5000-byte body passes the limit in
    // its fourth chunk (1200 bytes), while an announced one can be refused from its length alone.
    // A body of exactly 1000 bytes passes either way, so the limit is inclusive.
    HttpOptions options = testOptions();
    options.maxBodySize = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponse response = ScriptedResponse::ok(patternBody(c.size));
        response.sendContentLength = c.announced;
        response.chunkSize = 300;
        m_server.setResponse(QStringLiteral("/big"), response);

        const HttpResult result = get(QStringLiteral("/big"), options);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.error, c.ok ? HttpError::None : HttpError::BodyTooLarge);
        // Whatever the case, the kept body is never over the limit and is always a prefix of what
        // was sent.
        EXPECT_LE(result.body.size(), 1000);
        EXPECT_TRUE(response.body.startsWith(result.body));
        if (c.ok) {
            EXPECT_EQ(result.body, response.body);
        }
    }
}

// Non-success pages are read only up to kDefaultMaxErrorBodySize when keepErrorBody is set, and
// not kept at all otherwise. A 401 counts as an answer by status, so going over the cap makes it
// fail as BodyTooLarge instead. A 200 body is kept whole even with keepErrorBody false.
TEST_F(HttpClientTest, AnErrorPageIsReadNoFurtherThanItsLimit) {
    struct Case {
        const char* name;
        int status;
        qint64 size;
        bool keep;
        bool ok;
        HttpError error;
        qint64 kept;
    };
    // 50 MiB is 52,428,800 bytes. The expected size in the endless cases is the cap, not this
    // figure, so the test fails if the client reads the page whole.
    constexpr qint64 kEndless = 50 * 1024 * 1024;
    const Case cases[] = {
        {"short 404, kept whole", 404, 100, true, false, HttpError::HttpStatus, 100},
        {"endless 404, kept up to the limit", 404, kEndless, true, false, HttpError::HttpStatus,
         kDefaultMaxErrorBodySize},
        {"endless 404, dropped", 404, kEndless, false, false, HttpError::HttpStatus, 0},
        {"short 404, dropped", 404, 100, false, false, HttpError::HttpStatus, 0},
        {"endless 401, an answer but not the resource", 401, kEndless, true, false,
         HttpError::BodyTooLarge, kDefaultMaxErrorBodySize},
        {"a 200 body is not an error page", 200, 1024 * 1024, false, true, HttpError::None,
         1024 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponse response;
        response.status = c.status;
        // The server generates c.size bytes of 'g', which is why the expected body is built as
        // c.kept copies of 'g'.
        response.generatedBodySize = c.size;
        m_server.setResponse(QStringLiteral("/page"), response);
        HttpOptions options = testOptions();
        options.keepErrorBody = c.keep;

        const HttpResult result = get(QStringLiteral("/page"), options);
        EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, QByteArray(c.kept, 'g'));
    }
}

TEST_F(HttpClientTest, ATransferBehindTheMinimumAverageSpeedFailsAsTooSlow) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        bool ok;
    };
    // One byte every 50 ms is about 20 bytes/s, so 1000 bytes would take about 50 s. The steady
    // body sends 500 bytes every 100 ms, about 5000 bytes/s, and finishes in about 0.4 s.
    ScriptedResponse trickle = ScriptedResponse::ok(patternBody(1000)); // about 20 bytes/s
    trickle.chunkSize = 1;
    trickle.chunkIntervalMs = 50;
    ScriptedResponse silent;
    silent.silent = true;
    ScriptedResponse steady = ScriptedResponse::ok(patternBody(2000)); // about 5000 bytes/s
    steady.chunkSize = 500;
    steady.chunkIntervalMs = 100;
    const Case cases[] = {{"a trickling body", trickle, false},
                          {"no answer at all", silent, false},
                          {"a steady body", steady, true}};
    HttpOptions options = testOptions();
    // The test's own messages treat 1000 as the required average rate and 300 ms as a grace
    // period. Silence must therefore fail as TooSlow soon after the grace period, not as a Timeout
    // after 5 s.
    options.pace = {1000, 300ms};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setResponse(QStringLiteral("/paced"), c.response);
        QElapsedTimer clock;
        clock.start();

        const HttpResult result = get(QStringLiteral("/paced"), options);
        EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
        if (c.ok) {
            EXPECT_EQ(result.body, c.response.body);
            continue;
        }
        EXPECT_EQ(result.error, HttpError::TooSlow) << result.message.toStdString();
        EXPECT_GE(clock.elapsed(), 300) << "the first 300 ms are free";
        EXPECT_LT(clock.elapsed(), 2000) << "well before the 5 s inactivity time-out";
    }
}

TEST_F(HttpClientTest, AssemblesABodySentInManyPieces) {
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        // 1 MiB plus 7 bytes is 1,048,583 bytes. In 1000-byte pieces that is 1049 pieces, the last
        // one 583 bytes, sent both with and without a Content-Length.
        ScriptedResponse response = ScriptedResponse::ok(patternBody(1024 * 1024 + 7));
        response.chunkSize = 1000;
        response.sendContentLength = announced;
        m_server.setResponse(QStringLiteral("/pieces"), response);

        const HttpResult result = get(QStringLiteral("/pieces"));
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        // Comparing with == inside EXPECT_TRUE keeps gtest from printing both megabyte-sized
        // values on failure.
        EXPECT_TRUE(result.body == response.body);
    }
}

TEST_F(HttpClientTest, ReportsProgressAsBytesArrive) {
    ScriptedResponse response = ScriptedResponse::ok(patternBody(3000));
    // The server stops after 1000 of 3000 bytes. Progress must then read (1000, 3000), with the
    // total taken from the announced length, while the transfer is still unfinished.
    response.pauseAfter = 1000;
    m_server.setResponse(QStringLiteral("/slow"), response);
    const std::unique_ptr<HttpTransfer> transfer =
        m_client.start(m_server.url(QStringLiteral("/slow")), testOptions());
    const TransferWatch watch(*transfer);

    ASSERT_TRUE(
        waitUntil([&] { return !watch.reports.isEmpty() && watch.reports.last().first == 1000; }));
    EXPECT_EQ(watch.reports.last(), std::make_pair(qint64(1000), qint64(3000)));
    EXPECT_FALSE(transfer->isFinished());
    EXPECT_EQ(transfer->bytesReceived(), 1000);

    m_server.resumePaused();
    ASSERT_TRUE(waitUntil([&] { return watch.finished > 0; }));
    EXPECT_EQ(watch.reports.last(), std::make_pair(qint64(3000), qint64(3000)));
    // received must never decrease from one report to the next.
    for (qsizetype i = 1; i < watch.reports.size(); ++i)
        EXPECT_LE(watch.reports[i - 1].first, watch.reports[i].first);
    EXPECT_TRUE(transfer->result().ok);
    EXPECT_EQ(transfer->result().body, response.body);
}

TEST_F(HttpClientTest, TakingTheBodyHandsOverEachByteOnceAndKeepsTheLimitOnTheWhole) {
    // takeBody moves out the bytes received so far, while bytesReceived keeps counting them. With
    // no Content-Length, the 2500-byte limit is only passed after the resume, at which point the
    // whole 3000-byte body is over the limit even though 1000 bytes were already taken.
    ScriptedResponse response = ScriptedResponse::ok(patternBody(3000));
    response.pauseAfter = 1000;
    // Unannounced, so the limit is only found out while bytes arrive.
    response.sendContentLength = false;
    m_server.setResponse(QStringLiteral("/drained"), response);
    HttpOptions options = testOptions();
    options.maxBodySize = 2500;
    const std::unique_ptr<HttpTransfer> transfer =
        m_client.start(m_server.url(QStringLiteral("/drained")), options);
    const TransferWatch watch(*transfer);

    ASSERT_TRUE(waitUntil([&] { return transfer->bytesReceived() == 1000; }));
    EXPECT_EQ(transfer->responseStatus(), 200);
    const QByteArray first = transfer->takeBody();
    EXPECT_EQ(first, response.body.left(1000));
    // A second take straight away is empty, because each byte is handed over only once.
    EXPECT_TRUE(transfer->takeBody().isEmpty());
    EXPECT_EQ(transfer->bytesReceived(), 1000) << "taken bytes still count as received";

    m_server.resumePaused();
    ASSERT_TRUE(waitUntil([&] { return watch.finished > 0; }));
    EXPECT_EQ(transfer->result().error, HttpError::BodyTooLarge)
        << "the limit holds for the whole body, taken or not";
    // The two takes together must give exactly the first 2500 bytes, and nothing is left in
    // result().body afterwards.
    EXPECT_EQ(first + transfer->takeBody(), response.body.left(2500));
    EXPECT_TRUE(transfer->result().body.isEmpty());
}

TEST_F(HttpClientTest, RunsTransfersSideBySide) {
    ScriptedResponse held = ScriptedResponse::ok("held back");
    // "/held" stops after "held". The quick transfer on the same client must still finish while
    // the first one waits.
    held.pauseAfter = 4;
    m_server.setResponse(QStringLiteral("/held"), held);
    m_server.setResponse(QStringLiteral("/quick"), ScriptedResponse::ok("quick"));
    const auto first = m_client.start(m_server.url(QStringLiteral("/held")), testOptions());
    const auto second = m_client.start(m_server.url(QStringLiteral("/quick")), testOptions());
    const TransferWatch firstWatch(*first);
    const TransferWatch secondWatch(*second);

    ASSERT_TRUE(waitUntil([&] { return secondWatch.finished == 1; }));
    EXPECT_EQ(second->result().body, "quick");
    EXPECT_FALSE(first->isFinished());

    m_server.resumePaused();
    ASSERT_TRUE(waitUntil([&] { return firstWatch.finished == 1; }));
    EXPECT_EQ(first->result().body, "held back");
}

TEST_F(HttpClientTest, CancelEndsATransferOnceKeepingWhatArrived) {
    ScriptedResponse response = ScriptedResponse::ok("0123456789|rest");
    // The server sends "0123456789" and then pauses. cancel() must mark the transfer finished at
    // once, with those 10 bytes and Cancelled; a second cancel must change nothing.
    response.pauseAfter = 10;
    m_server.setResponse(QStringLiteral("/cancel"), response);
    const auto transfer = m_client.start(m_server.url(QStringLiteral("/cancel")), testOptions());
    const TransferWatch watch(*transfer);
    ASSERT_TRUE(waitUntil([&] { return transfer->bytesReceived() == 10; }));

    transfer->cancel();
    EXPECT_TRUE(transfer->isFinished());
    EXPECT_EQ(transfer->result().error, HttpError::Cancelled);
    EXPECT_EQ(transfer->result().body, "0123456789");
    transfer->cancel();
    // isFinished is checked right after cancel, but the finished signal is awaited through the
    // event loop, so either a direct or a queued emission passes.
    ASSERT_TRUE(waitUntil([&] { return watch.finished > 0; }));
    m_server.resumePaused();
    // One pass of the loop lets any bytes sent after the resume reach the client. finished must
    // still have fired only once, and the error must be unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.finished, 1);
    EXPECT_EQ(transfer->result().error, HttpError::Cancelled);

    // The client goes on serving requests.
    m_server.setResponse(QStringLiteral("/after"), ScriptedResponse::ok("after"));
    EXPECT_EQ(get(QStringLiteral("/after")).body, "after");
}

TEST_F(HttpClientTest, DeletingARunningTransferStopsIt) {
    ScriptedResponse silent;
    silent.silent = true;
    m_server.setResponse(QStringLiteral("/silent"), silent);
    auto transfer = m_client.start(m_server.url(QStringLiteral("/silent")), testOptions());
    // The wait makes sure the request is really open on the server before the transfer is
    // destroyed. The later get proves the client is not left stuck.
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 1; }));

    transfer.reset();

    m_server.setResponse(QStringLiteral("/after"), ScriptedResponse::ok("after"));
    EXPECT_EQ(get(QStringLiteral("/after")).body, "after");
}

TEST_F(HttpClientTest, ReportsATransferThatCannotStartThroughFinished) {
    const auto transfer =
        m_client.start(QUrl(QStringLiteral("gopher://127.0.0.1/")), testOptions());
    const TransferWatch watch(*transfer); // connected after start(): nothing is missed
    EXPECT_TRUE(transfer->isFinished());
    ASSERT_TRUE(waitUntil([&] { return watch.finished == 1; }));
    EXPECT_EQ(transfer->result().error, HttpError::Other);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(HttpClientTest, TimersFireWhileABlockingGetWaits) {
    // The reply only completes when a timer has fired three times during the wait.
    ScriptedResponse response = ScriptedResponse::ok("after the ticks");
    // The server pauses after 5 bytes and is only released by the third 10 ms tick, so the get can
    // finish only if timers fire during its wait.
    response.pauseAfter = 5;
    m_server.setResponse(QStringLiteral("/ticks"), response);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            m_server.resumePaused();
    });
    timer.start(10);

    const HttpResult result = get(QStringLiteral("/ticks"));
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.body, "after the ticks");
    EXPECT_GE(ticks, 3);
}

TEST_F(HttpClientTest, ABlockingGetMayRunInsideAnotherOnesWait) {
    ScriptedResponse outer = ScriptedResponse::ok("outer body");
    outer.pauseAfter = 3;
    m_server.setResponse(QStringLiteral("/outer"), outer);
    m_server.setResponse(QStringLiteral("/inner"), ScriptedResponse::ok("inner body"));
    // This starts out not ok, so the slot runs the nested get only once, even if the server
    // reports a pause again.
    HttpResult inner;
    // When the outer reply pauses after 3 bytes, a second blocking get runs inside the outer get's
    // wait; only then is the outer reply released.
    QObject::connect(&m_server, &ScriptedHttpServer::paused, &m_server, [&] {
        if (inner.ok)
            return;
        inner = get(QStringLiteral("/inner"));
        m_server.resumePaused();
    });

    const HttpResult result = get(QStringLiteral("/outer"));
    EXPECT_TRUE(inner.ok) << inner.message.toStdString();
    EXPECT_EQ(inner.body, "inner body");
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(result.body, "outer body");
}

TEST_F(HttpClientTest, DeletingTheClientEndsItsTransfersAsCancelled) {
    ScriptedResponse silent;
    silent.silent = true;
    m_server.setResponse(QStringLiteral("/silent"), silent);

    // During a blocking get: the call returns and touches nothing of the deleted client.
    QPointer<HttpClient> client = new HttpClient;
    const QMetaObject::Connection deleteOnRequest = QObject::connect(
        &m_server, &ScriptedHttpServer::requestReceived, &m_server, [&] { delete client.data(); });
    const HttpResult result = client->get(m_server.url(QStringLiteral("/silent")), testOptions());
    // Disconnecting keeps the slot from firing again for the second client's request.
    QObject::disconnect(deleteOnRequest);
    // QPointer reads null after the delete, which confirms that the client really went away during
    // the call.
    EXPECT_TRUE(client.isNull());
    EXPECT_EQ(result.error, HttpError::Cancelled);

    // A transfer that outlives its client finishes.
    auto* other = new HttpClient;
    const auto transfer = other->start(m_server.url(QStringLiteral("/silent")), testOptions());
    const TransferWatch watch(*transfer);
    // The count of 2 includes the first part's request, so this confirms the second transfer has
    // reached the server before its client is deleted.
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 2; }));
    delete other;
    ASSERT_TRUE(waitUntil([&] { return watch.finished == 1; }));
    EXPECT_EQ(transfer->result().error, HttpError::Cancelled);
    transfer->cancel(); // harmless without a client
}

TEST_F(HttpClientTest, LogsEachFailureWithAddressAndReason) {
    // A captureless lambda is needed to convert to the function pointer qInstallMessageHandler
    // takes, so the list is static and is cleared on each run.
    static QStringList messages;
    messages.clear();
    // Only warnings in the tamso.net category are collected, and the previous handler is put back
    // right after the two gets.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtWarningMsg &&
                QLatin1String(context.category) == QLatin1String("tamso.net"))
                messages.append(text);
        });
    m_server.setResponse(QStringLiteral("/fine"), ScriptedResponse::ok("fine"));
    get(QStringLiteral("/fine"));
    get(QStringLiteral("/missing?d=1"));
    qInstallMessageHandler(previous);

    // The successful get must log nothing, and the 404 must log exactly one warning naming the
    // full address with its query and the status.
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(m_server.url(QStringLiteral("/missing?d=1")).toString()));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("HTTP status 404")))
        << messages[0].toStdString();
}

} // namespace
