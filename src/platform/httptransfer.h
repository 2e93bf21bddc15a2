#pragma once

#include "platform/httpoptions.h"
#include "platform/httpresult.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace tamso {

class CurlEasyRequest;
class CurlMulti;

// One GET started by HttpClient::start(). It runs while the thread's event loop runs.
//
// Signals are always delivered from the event loop, never from inside libcurl: progress() after
// body bytes arrived, then finished() exactly once, also when the request could not start or was
// cancelled. Connecting right after start() therefore misses nothing.
//
// Deleting a running transfer stops it without finished(). A transfer may outlive its client:
// it then finishes as cancelled.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    ~HttpTransfer() override;

    // True once the result is known (finished() may still be on its way).
    bool isFinished() const { return m_finished; }
    // The outcome; not ok until finished.
    const HttpResult& result() const { return m_result; }
    qint64 bytesReceived() const;
    // The body bytes received since the last call, which the transfer then forgets (also from
    // its result): for bodies streamed to a file. Before the transfer finished, check
    // responseStatus() first, since the bytes may be an error page.
    QByteArray takeBody();
    // The status of the response being received; 0 before its headers arrived.
    int responseStatus() const;

    // Ends a running transfer as HttpError::Cancelled, keeping the bytes received; finished()
    // follows. No effect on a finished transfer.
    void cancel();

signals:
    // received: body bytes so far; total: the announced body length, or -1 when unknown.
    void progress(qint64 received, qint64 total);
    void finished();

private:
    friend class HttpClient;
    friend class CurlMulti;

    HttpTransfer(const QUrl& url, const HttpOptions& options, CurlMulti* multi);
    void onCurlDone(int curlCode);
    void onClientClosed();
    void finish(HttpResult result);
    void queueProgress();
    void checkPace();

    QUrl m_url;
    std::unique_ptr<CurlEasyRequest> m_request;
    QPointer<CurlMulti> m_multi;
    HttpResult m_result;
    TransferPace m_pace;
    QElapsedTimer m_clock;
    QTimer m_paceTimer;
    bool m_finished = false;
    bool m_progressQueued = false;
};

} // namespace tamso
