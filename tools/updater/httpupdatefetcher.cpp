/*
 * Fetches channel files over HttpClient. fetch resolves the relative address and calls fetchOnce
 * in a loop. Each attempt runs a local event loop until the transfer finishes, moves body bytes
 * into the sink as progress signals arrive, and reports whether its failure may be tried again.
 * Between tries fetch waits m_retryWaits[n] through waitCancellable, so the cancel flag ends both
 * the waits and, through a poll timer, the transfer itself.
 */
#include "updater/httpupdatefetcher.h"

#include "platform/httpclient.h"
#include "update/updaterlog.h"
#include "updater/cancellablewait.h"

#include <QEventLoop>
#include <QIODevice>
#include <QTimer>

#include <limits>
#include <utility>

namespace tamso {

namespace {

// Only 2xx counts as the resource; any other status that reaches this code is a failure.
bool isSuccessStatus(int status) {
    return status >= 200 && status < 300;
}

// No server answered: worth another try, since a service may be restarting.
bool isConnectionFailure(HttpError error) {
    // Every other error, TooSlow included, is never retried.
    return error == HttpError::ConnectFailed || error == HttpError::NameLookupFailed ||
           error == HttpError::Timeout;
}

HttpOptions updateOptions(const TransferPace& pace) {
    HttpOptions options;
    options.version = HttpVersion::Http1_1;
    // The body streams to a file and the manifest's sizes bound it; the client's in-memory
    // limit does not apply.
    options.maxBodySize = std::numeric_limits<qint64>::max();
    // An error page is never the file: read no more of it than the limit, keep none of it.
    options.keepErrorBody = false;
    options.pace = pace;
    return options;
}

QString hostOf(const QUrl& url) {
    // The port appears only when the URL names one, so the message says "host:8080", or just
    // "host" when there is no port.
    return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

} // namespace

// One try's result, plus whether fetch may start another.
struct HttpUpdateFetcher::Attempt {
    FetchResult result;
    bool retryable = false;
};

HttpUpdateFetcher::HttpUpdateFetcher(HttpClient& client, const QUrl& updateAddress,
                                     std::vector<std::chrono::milliseconds> retryWaits,
                                     TransferPace pace)
    : m_client(client)
    , m_updateAddress(updateAddress)
    , m_retryWaits(std::move(retryWaits))
    , m_pace(pace) {}

QUrl HttpUpdateFetcher::addressOf(const QString& relativeUrl) const {
    if (relativeUrl.isEmpty())
        return m_updateAddress;
    return m_updateAddress.resolved(QUrl(relativeUrl, QUrl::StrictMode));
}

FetchResult HttpUpdateFetcher::fetch(const QString& relativeUrl, QIODevice& sink,
                                     const FetchProgress& progress,
                                     const std::atomic_bool& cancel) {
    const QUrl url = addressOf(relativeUrl);
    // With the three default waits, tries 0 to 2 each wait m_retryWaits[attempt] after failing; a
    // fourth failure gives up and is reported as "after 4 tries".
    for (size_t attempt = 0;; ++attempt) {
        Attempt outcome = fetchOnce(url, sink, progress, cancel);
        if (!outcome.retryable)
            return outcome.result;
        // Reached only after a retryable failure.
        if (attempt >= m_retryWaits.size()) {
            const QString message =
                QStringLiteral("the update service %1 cannot be reached after %2 tries: %3")
                    .arg(hostOf(url))
                    .arg(attempt + 1)
                    .arg(outcome.result.error);
            qCWarning(lcUpdater).noquote() << message;
            return FetchResult::failed(message);
        }
        qCInfo(lcUpdater).noquote()
            << "trying" << url.toDisplayString(QUrl::RemoveUserInfo) << "again in"
            << m_retryWaits[attempt].count() << "ms:" << outcome.result.error;
        // A cancel during the wait ends the fetch as cancelled, not failed.
        if (!waitCancellable(m_retryWaits[attempt], cancel))
            return FetchResult::cancelled();
    }
}

HttpUpdateFetcher::Attempt HttpUpdateFetcher::fetchOnce(const QUrl& url, QIODevice& sink,
                                                        const FetchProgress& progress,
                                                        const std::atomic_bool& cancel) {
    // A flag already set starts no transfer.
    if (cancel.load())
        return {FetchResult::cancelled(), false};
    const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
    std::unique_ptr<HttpTransfer> transfer = m_client.start(url, updateOptions(m_pace));
    // Counts the bytes in the sink. A connection failure after any byte was written is not
    // retried, because the sink already holds part of a body.
    qint64 written = 0;
    bool sinkRefused = false;

    // Moves what arrived into the sink, once the answer is known to be the resource itself.
    const auto drain = [&] {
        // Takes nothing before a 2xx status is known, so the bytes of an error page never reach
        // the sink.
        if (sinkRefused || !isSuccessStatus(transfer->responseStatus()))
            return;
        const QByteArray bytes = transfer->takeBody();
        if (bytes.isEmpty())
            return;
        // On a short write the transfer is cancelled and sinkRefused is set, so every later drain
        // returns at once.
        if (sink.write(bytes) != bytes.size()) {
            sinkRefused = true;
            transfer->cancel();
            return;
        }
        written += bytes.size();
    };

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kCancelPollMs);
    // The loop has no other way to notice the atomic flag; the poll turns it into cancel() on the
    // transfer.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel.load())
            transfer->cancel();
    });
    // The sink is filled before the caller hears of progress, and the caller hears nothing more
    // once the sink has refused bytes.
    QObject::connect(transfer.get(), &HttpTransfer::progress, &loop,
                     [&](qint64 received, qint64 total) {
                         drain();
                         if (progress && !sinkRefused)
                             progress(received, total);
                     });
    QObject::connect(transfer.get(), &HttpTransfer::finished, &loop, &QEventLoop::quit);
    poll.start();
    // A request that could not even start is finished already.
    if (!transfer->isFinished())
        loop.exec();
    poll.stop();

    // Checked first, so a transfer that ended because of a cancel reports cancelled rather than
    // the error it finished with.
    if (cancel.load())
        return {FetchResult::cancelled(), false};
    if (sinkRefused)
        return {FetchResult::failed(QStringLiteral("%1: the file refused the bytes of the answer "
                                                   "(more than expected, or a write error)")
                                        .arg(address)),
                false};
    const HttpResult& result = transfer->result();
    // TooSlow gets its own result kind and is never retried.
    if (result.error == HttpError::TooSlow)
        return {FetchResult::tooSlow(
                    QStringLiteral("%1: the server is too slow (%2)").arg(address, result.message)),
                false};
    if (!result.ok) {
        const QString message =
            QStringLiteral("%1: %2 (%3)").arg(address, httpErrorName(result.error), result.message);
        // Retryable only when no server answered and nothing was written yet.
        return {FetchResult::failed(message), isConnectionFailure(result.error) && written == 0};
    }
    // The transport succeeded but the status is not 2xx: this is an answer, so it is not retried.
    if (!isSuccessStatus(result.status))
        return {
            FetchResult::failed(
                QStringLiteral("%1: unexpected HTTP status %2").arg(address).arg(result.status)),
            false};
    // Takes the bytes that arrived after the last progress signal.
    drain();
    if (sinkRefused)
        return {FetchResult::failed(
                    QStringLiteral("%1: the file refused the bytes of the answer").arg(address)),
                false};
    // Reports the end as received equal to total, so the caller sees completion even when the
    // server sent no length.
    if (progress)
        progress(transfer->bytesReceived(), transfer->bytesReceived());
    return {FetchResult::ok(), false};
}

} // namespace tamso
