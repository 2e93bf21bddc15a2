#pragma once

#include <QHash>
#include <QObject>
#include <QSocketNotifier>

#include <curl/curl.h>

class QTimer;

namespace tamso {

class HttpTransfer;

// libcurl's multi interface run by the Qt event loop of the owning thread: libcurl names the
// sockets to watch and one time-out, a QSocketNotifier per socket and a single-shot QTimer report
// back through curl_multi_socket_action. No polling, no thread of its own.
//
// Nothing in here runs code of the transfers' users: transfers are told of their end and only
// queue their signals, so a user may start, cancel or delete requests, or delete the client, from
// any slot without re-entering libcurl.
class CurlMulti : public QObject {
    Q_OBJECT
public:
    explicit CurlMulti(QObject* parent = nullptr);
    // Every running transfer is told that the client closed.
    ~CurlMulti() override;

    // Starts driving easy for transfer. False when libcurl refuses it.
    bool add(HttpTransfer* transfer, CURL* easy);
    // Stops driving easy without telling its transfer. Never called from a libcurl callback.
    void remove(CURL* easy);

private:
    struct SocketWatch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    static int onSocketRequest(CURL* easy, curl_socket_t socket, int what, void* self,
                               void* socketData);
    static int onTimerRequest(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what);
    void watchFor(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                  bool wanted);
    void socketActivity(curl_socket_t socket, int eventMask);
    void collectFinished();

    CURLM* m_multi = nullptr;
    QTimer* m_timer = nullptr;
    QHash<curl_socket_t, SocketWatch> m_sockets;
    QHash<CURL*, HttpTransfer*> m_running;
};

} // namespace tamso
