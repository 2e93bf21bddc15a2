/*
 * Creates GET transfers on one CurlMulti owned by the client, and offers a blocking get() that
 * waits for one transfer in a local event loop until its finished() quits that loop.
 */
#include "platform/httpclient.h"

#include "platform/curlmulti.h"

#include <QEventLoop>

namespace tamso {

HttpClient::HttpClient(QObject* parent)
    : QObject(parent)
    , m_multi(new CurlMulti(this)) {}

HttpClient::~HttpClient() = default;

std::unique_ptr<HttpTransfer> HttpClient::start(const QUrl& url, const HttpOptions& options) {
    return std::unique_ptr<HttpTransfer>(new HttpTransfer(url, options, m_multi));
}

HttpResult HttpClient::get(const QUrl& url, const HttpOptions& options) {
    const std::unique_ptr<HttpTransfer> transfer = start(url, options);
    // A transfer that could not start is already finished, so its result is read at once without
    // entering a loop.
    if (!transfer->isFinished()) {
        QEventLoop wait;
        connect(transfer.get(), &HttpTransfer::finished, &wait, &QEventLoop::quit);
        wait.exec();
        // This client may be gone by now: only locals are used from here on.
        transfer->cancel();
    }
    return transfer->result();
}

} // namespace tamso

#include "moc_httpclient.cpp"
