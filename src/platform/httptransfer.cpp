/*
 * Runs one GET as a CurlEasyRequest driven by a CurlMulti, and turns every way it can end into one
 * HttpResult and a queued finished(). Setup failure, refusal by the multi, libcurl completion,
 * cancel, client close and pace failure all go through finish(). finish() marks the transfer
 * finished, drops the multi and logs failures. Body arrivals queue progress through the request's
 * onBodyData hook, and an optional single-shot timer checks the pace against a clock started at
 * construction.
 */
#include "platform/httptransfer.h"

#include "platform/curleasyrequest.h"
#include "platform/curlmulti.h"
#include "platform/netlog.h"

#include <algorithm>
#include <utility>

namespace tamso {

HttpTransfer::HttpTransfer(const QUrl& url, const HttpOptions& options, CurlMulti* multi)
    : m_url(url)
    , m_request(std::make_unique<CurlEasyRequest>(url, options))
    , m_multi(multi)
    , m_pace(options.pace) {
    // Started before anything else, so the pace is measured from creation, connecting included.
    m_clock.start();
    if (!m_request->setupError().isEmpty()) {
        finish(m_request->failure(HttpError::Other, m_request->setupError()));
        return;
    }
    // The hook only queues progress(), so no user slot runs inside a libcurl callback.
    m_request->onBodyData = [this] { queueProgress(); };
    if (!m_multi || !m_multi->add(this, m_request->handle())) {
        m_multi = nullptr;
        finish(m_request->failure(HttpError::Other, QStringLiteral("libcurl refused the request")));
        return;
    }
    if (m_pace.isEnabled()) {
        m_paceTimer.setSingleShot(true);
        connect(&m_paceTimer, &QTimer::timeout, this, &HttpTransfer::checkPace);
        checkPace();
    }
}

HttpTransfer::~HttpTransfer() {
    // The handle must leave the multi handle before it is destroyed with m_request.
    if (!m_finished && m_multi)
        m_multi->remove(m_request->handle());
}

qint64 HttpTransfer::bytesReceived() const {
    return m_request->received();
}

// Before the end the body is held by the request, after it by m_result; each call empties
// whichever holds it.
QByteArray HttpTransfer::takeBody() {
    if (m_finished)
        return std::exchange(m_result.body, QByteArray());
    return m_request->takeBody();
}

int HttpTransfer::responseStatus() const {
    return m_finished ? m_result.status : m_request->responseStatus();
}

// The handle leaves the multi before the result is made, so libcurl is no longer driving it when
// the transfer ends.
void HttpTransfer::cancel() {
    if (m_finished)
        return;
    if (m_multi)
        m_multi->remove(m_request->handle());
    finish(m_request->failure(HttpError::Cancelled, QStringLiteral("cancelled")));
}

void HttpTransfer::onCurlDone(int curlCode) {
    finish(m_request->result(CURLcode(curlCode)));
}

void HttpTransfer::onClientClosed() {
    m_multi = nullptr;
    finish(m_request->failure(HttpError::Cancelled,
                              QStringLiteral("the HTTP client was closed during the request")));
}

void HttpTransfer::finish(HttpResult result) {
    m_finished = true;
    m_paceTimer.stop();
    m_multi = nullptr;
    m_result = std::move(result);
    const QString address = m_url.toDisplayString(QUrl::RemoveUserInfo);
    if (m_result.error == HttpError::Cancelled) {
        qCInfo(lcNet).noquote() << "GET" << address << "cancelled:" << m_result.message;
    } else if (!m_result.ok) {
        qCWarning(lcNet).noquote() << "GET" << address << "failed," << httpErrorName(m_result.error)
                                   << "-" << m_result.message << "- status" << m_result.status
                                   << "," << m_result.body.size() << "bytes received";
    }
    // Queued, not emitted: whichever path called finish(), the constructor included before anyone
    // could connect, user slots run later from the event loop.
    QMetaObject::invokeMethod(this, &HttpTransfer::finished, Qt::QueuedConnection);
}

// However many chunks arrive before the loop runs, one progress() is posted, and it reports the
// counts as they stand when it is delivered.
void HttpTransfer::queueProgress() {
    if (m_progressQueued)
        return;
    m_progressQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_progressQueued = false;
            emit progress(m_request->received(), m_request->expectedSize());
        },
        Qt::QueuedConnection);
}

// Looks again exactly when the bytes received so far stop being enough, so a transfer behind
// pace ends within a few milliseconds of its deadline.
void HttpTransfer::checkPace() {
    if (m_finished)
        return;
    const std::chrono::milliseconds elapsed(m_clock.elapsed());
    const qint64 received = m_request->received();
    if (!isBehindPace(m_pace, elapsed, received)) {
        const std::chrono::milliseconds wait = paceDeadline(m_pace, received) - elapsed;
        // QTimer takes an int; a longer wait is simply checked again.
        m_paceTimer.start(int(std::min<qint64>(wait.count() + 1, 24 * 3600 * 1000)));
        return;
    }
    // A slow transfer leaves the multi the way a cancelled one does, and keeps the bytes it
    // received.
    if (m_multi)
        m_multi->remove(m_request->handle());
    finish(m_request->failure(
        HttpError::TooSlow,
        QStringLiteral("%1 bytes in %2 ms: slower than %3 bytes per second on average after the "
                       "first %4 ms")
            .arg(received)
            .arg(elapsed.count())
            .arg(m_pace.minBytesPerSecond)
            .arg(m_pace.grace.count())));
}

} // namespace tamso

#include "moc_httptransfer.cpp"
