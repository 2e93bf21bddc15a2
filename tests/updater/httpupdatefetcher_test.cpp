// HttpUpdateFetcher against a scripted server on 127.0.0.1: addresses, streaming, retries,
// cancel, error pages and slow servers.
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"
#include "updater/httpupdatefetcher.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tamso;
using tamso::test::ScriptedHttpServer;
using tamso::test::ScriptedResponse;
using namespace std::chrono_literals;

namespace {

// Refuses every write beyond its capacity, as the updater's checked sink does.
class BoundedBuffer : public QBuffer {
public:
    // Opens the buffer for writing at once, so the fetcher can write into it without opening it;
    // capacity is the total number of bytes accepted over all writes.
    explicit BoundedBuffer(qint64 capacity)
        : m_capacity(capacity) {
        open(QIODevice::WriteOnly);
    }

protected:
    // Refuses the whole chunk, not only the part past the limit, once the bytes already stored
    // plus this chunk would exceed the capacity. Returning -1 makes QIODevice::write report an
    // error, so a body that is too long fails the transfer rather than being cut short. Example:
    // capacity 100 with 90 bytes stored; a 20-byte write returns -1 and the buffer keeps its 90
    // bytes.
    qint64 writeData(const char* data, qint64 size) override {
        if (QBuffer::size() + size > m_capacity)
            return -1;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_capacity;
};

class HttpUpdateFetcherTest : public ::testing::Test {
protected:
    static constexpr char kUpdatePath[] = "/KS/SDA/Go.asp?sn=sm&a=update";

    // The waits are the pauses between tries, so N waits allow N + 1 tries: {10ms, 20ms} gives the
    // three tries named in the unreachable-service message. The short defaults keep the retry
    // tests quick.
    HttpUpdateFetcher fetcherFor(std::vector<std::chrono::milliseconds> waits = {20ms, 40ms},
                                 TransferPace pace = kDefaultUpdatePace) {
        return HttpUpdateFetcher(m_client, m_server.url(QString::fromLatin1(kUpdatePath)),
                                 std::move(waits), pace);
    }

    // Appends every received count to m_progress and hands the fetcher the shared m_cancel flag,
    // which tests raise from timers or server signals to stop a fetch in progress.
    FetchResult fetch(HttpUpdateFetcher& fetcher, const QString& relativeUrl, QIODevice& sink) {
        return fetcher.fetch(
            relativeUrl, sink, [this](qint64 received, qint64) { m_progress.push_back(received); },
            m_cancel);
    }

    ScriptedHttpServer m_server;
    HttpClient m_client;
    std::atomic_bool m_cancel{false};
    std::vector<qint64> m_progress;
};

// An empty relative address yields the update address itself, query included; any other address
// replaces the last path segment and drops the query, so "upd/abc" becomes /KS/SDA/upd/abc.
TEST_F(HttpUpdateFetcherTest, ResolvesAddressesAgainstTheUpdateAddress) {
    HttpUpdateFetcher fetcher = fetcherFor();
    const struct {
        const char* relative;
        const char* target;
    } cases[] = {
        {"", kUpdatePath},
        {"upd/manifest.sig", "/KS/SDA/upd/manifest.sig"},
        {"upd/00ff", "/KS/SDA/upd/00ff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fetcher.addressOf(QString::fromLatin1(c.relative)),
                  m_server.url(QString::fromLatin1(c.target)))
            << c.relative;
    }
}

TEST_F(HttpUpdateFetcherTest, StreamsTheBodyIntoTheSinkWithProgress) {
    // 200000 bytes sent in 16384-byte chunks arrive in 13 pieces, so progress is reported several
    // times. The last report must equal the full size and the reports must never decrease.
    const QByteArray body(200000, 'x');
    ScriptedResponse response = ScriptedResponse::ok(body);
    response.chunkSize = 16384;
    m_server.setResponse(QStringLiteral("/KS/SDA/upd/abc"), response);
    HttpUpdateFetcher fetcher = fetcherFor();
    // The capacity equals the body size exactly, so a single extra or repeated byte would make a
    // write fail.
    BoundedBuffer sink(body.size());

    const FetchResult result = fetch(fetcher, QStringLiteral("upd/abc"), sink);

    ASSERT_EQ(result.status, FetchResult::Status::Ok) << result.error.toStdString();
    EXPECT_EQ(sink.data(), body);
    ASSERT_FALSE(m_progress.empty());
    EXPECT_EQ(m_progress.back(), body.size());
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
}

TEST_F(HttpUpdateFetcherTest, AnErrorStatusFailsAtOnceWithoutRetryAndWritesNothing) {
    ScriptedResponse missing = ScriptedResponse::ok("no such file here");
    missing.status = 404;
    m_server.setResponse(QStringLiteral("/KS/SDA/upd/gone"), missing);
    HttpUpdateFetcher fetcher = fetcherFor();
    BoundedBuffer sink(1000);

    const FetchResult result = fetch(fetcher, QStringLiteral("upd/gone"), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("/KS/SDA/upd/gone")))
        << result.error.toStdString();
    // One request means the 404 ended the fetch without a second try.
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_TRUE(sink.data().isEmpty()) << "an error page is not the file";
}

// Item 17: an endless error page is neither waited for nor kept.
TEST_F(HttpUpdateFetcherTest, AnEndlessErrorPageFailsAtItsLimitWithoutRetry) {
    // The server generates a 400 MiB body for the 404, so the fetcher has to stop reading at its
    // own limit for error pages. The time bound shows the page was not read to its end.
    ScriptedResponse endless;
    endless.status = 404;
    endless.generatedBodySize = qint64(400) * 1024 * 1024;
    m_server.setResponse(QStringLiteral("/KS/SDA/upd/endless"), endless);
    HttpUpdateFetcher fetcher = fetcherFor();
    BoundedBuffer sink(1000);
    QElapsedTimer clock;
    clock.start();

    const FetchResult result = fetch(fetcher, QStringLiteral("upd/endless"), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("HTTP status 404")))
        << result.error.toStdString();
    EXPECT_TRUE(sink.data().isEmpty());
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_LT(clock.elapsed(), 5000) << "the 400 MiB page was read to its end";
}

// Item 17: a server that trickles bytes cannot hold the updater beyond the transfer's deadline.
TEST_F(HttpUpdateFetcherTest, AServerBehindPaceEndsTheFetchAsTooSlowWithoutRetry) {
    // One byte every 500 ms is 2 bytes/s, while the pace asks for 4096 bytes/s once the 500 ms
    // grace has passed. The 300 bytes would take 150 s to arrive, so the fetch must end as TooSlow
    // well within the 3 s bound and without a retry.
    ScriptedResponse trickle = ScriptedResponse::ok(QByteArray(300, 'm')); // 2 bytes/s
    trickle.chunkSize = 1;
    trickle.chunkIntervalMs = 500;
    m_server.setResponse(QString::fromLatin1(kUpdatePath), trickle);
    HttpUpdateFetcher fetcher = fetcherFor({20ms, 40ms}, {4096, 500ms});
    BoundedBuffer sink(1000);
    QElapsedTimer clock;
    clock.start();

    const FetchResult result = fetch(fetcher, QString(), sink);

    EXPECT_EQ(result.status, FetchResult::Status::TooSlow);
    EXPECT_TRUE(result.error.contains(QStringLiteral("too slow"))) << result.error.toStdString();
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_LT(clock.elapsed(), 3000);
}

// The first chunk of the 5000-byte body already exceeds the sink's 100 bytes, so the refused write
// ends the fetch as Failed with no second request.
TEST_F(HttpUpdateFetcherTest, ASinkThatRefusesBytesEndsTheTransfer) {
    m_server.setResponse(QStringLiteral("/KS/SDA/upd/big"),
                         ScriptedResponse::ok(QByteArray(5000, 'y')));
    HttpUpdateFetcher fetcher = fetcherFor();
    BoundedBuffer sink(100);

    const FetchResult result = fetch(fetcher, QStringLiteral("upd/big"), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Failed);
    EXPECT_EQ(m_server.requests().size(), 1);
}

// Trace with waits of 100, 200, ... ms: the try at 0 ms is refused, the try at about 100 ms is
// refused, the server comes back at 150 ms, and the try at about 300 ms succeeds. Refused
// connections never reach the server, so it records only the one request that was answered.
TEST_F(HttpUpdateFetcherTest, RetriesARefusedConnectionUntilTheServiceAnswers) {
    m_server.setResponse(QString::fromLatin1(kUpdatePath), ScriptedResponse::ok("manifest"));
    m_server.stopListening();
    // The service comes up while the fetcher waits between tries.
    QTimer::singleShot(150, &m_server, [this] { ASSERT_TRUE(m_server.listenAgain()); });
    HttpUpdateFetcher fetcher = fetcherFor({100ms, 200ms, 400ms, 800ms});
    BoundedBuffer sink(100);

    const FetchResult result = fetch(fetcher, QString(), sink);

    ASSERT_EQ(result.status, FetchResult::Status::Ok) << result.error.toStdString();
    EXPECT_EQ(sink.data(), "manifest");
    EXPECT_EQ(m_server.requests().size(), 1);
}

TEST_F(HttpUpdateFetcherTest, AnUnreachableServiceFailsAfterEveryTryWithAClearMessage) {
    m_server.stopListening();
    HttpUpdateFetcher fetcher = fetcherFor({10ms, 20ms});
    BoundedBuffer sink(100);

    const FetchResult result = fetch(fetcher, QString(), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("cannot be reached after 3 tries")))
        << result.error.toStdString();
    // The message names the host and port that could not be reached, taken from the stopped
    // server.
    EXPECT_TRUE(result.error.contains(QStringLiteral("127.0.0.1:%1").arg(m_server.port())))
        << result.error.toStdString();
}

// With one 60 s wait, only the cancel raised at 100 ms can end the fetch before the 30 s bound.
// The result must be Cancelled, not Failed.
TEST_F(HttpUpdateFetcherTest, ACancelEndsTheWaitBetweenTries) {
    m_server.stopListening();
    HttpUpdateFetcher fetcher = fetcherFor({60s});
    BoundedBuffer sink(100);
    QTimer::singleShot(100, [this] { m_cancel = true; });
    QElapsedTimer clock;
    clock.start();

    const FetchResult result = fetch(fetcher, QString(), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Cancelled);
    EXPECT_LT(clock.elapsed(), 30000) << "the minute-long wait was not cut short";
}

// The server stops after sending 1000 of the 10000 bytes and emits paused. The handler raises the
// cancel flag while the transfer hangs, so the sink must end up short of the full body.
TEST_F(HttpUpdateFetcherTest, ACancelStopsARunningTransfer) {
    ScriptedResponse response = ScriptedResponse::ok(QByteArray(10000, 'z'));
    response.pauseAfter = 1000;
    m_server.setResponse(QStringLiteral("/KS/SDA/upd/slow"), response);
    QObject::connect(&m_server, &ScriptedHttpServer::paused, [this] { m_cancel = true; });
    HttpUpdateFetcher fetcher = fetcherFor();
    BoundedBuffer sink(10000);

    const FetchResult result = fetch(fetcher, QStringLiteral("upd/slow"), sink);

    EXPECT_EQ(result.status, FetchResult::Status::Cancelled);
    EXPECT_LT(sink.size(), 10000);
}

} // namespace
