/*
 * Drives libcurl transfers from the Qt event loop. Through onSocketRequest and onTimerRequest,
 * libcurl asks for sockets to watch and for a time-out. watch keeps read and write
 * QSocketNotifiers per socket, and m_timer serves the time-out. Both paths end in socketActivity,
 * which passes the event to libcurl. collectFinished then reports each finished handle to the
 * HttpTransfer that m_running maps it to.
 */
#include "platform/curlmulti.h"

#include "platform/curlglobal.h"
#include "platform/httptransfer.h"
#include "platform/netlog.h"

#include <QTimer>

#include <climits>
#include <utility>

namespace tamso {

namespace {

// A notifier of a socket libcurl no longer uses. It may be the one whose signal is being handled
// right now, so it is switched off at once and deleted later.
void retire(QSocketNotifier* notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
}

} // namespace

// The timer exists even without a multi handle; then add refuses every transfer and socketActivity
// returns at once.
CurlMulti::CurlMulti(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { socketActivity(CURL_SOCKET_TIMEOUT, 0); });
    if (!ensureCurlGlobalInit())
        return;
    m_multi = curl_multi_init();
    if (!m_multi) {
        qCCritical(lcNet) << "libcurl could not create a multi handle";
        return;
    }
    // Without these callbacks no transfer would ever be driven: a failure is worth a loud log.
    const CURLMcode results[] = {
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocketRequest),
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this),
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimerRequest),
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this)};
    for (const CURLMcode result : results)
        if (result != CURLM_OK)
            qCCritical(lcNet) << "libcurl refused a multi handle callback:"
                              << curl_multi_strerror(result);
}

// m_running is emptied before any transfer is told, so a remove call made from onClientClosed
// finds nothing to take out.
CurlMulti::~CurlMulti() {
    const QHash<CURL*, HttpTransfer*> running = std::exchange(m_running, {});
    for (auto it = running.begin(); it != running.end(); ++it) {
        curl_multi_remove_handle(m_multi, it.key());
        it.value()->onClientClosed();
    }
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

// Only a handle libcurl accepted enters m_running, which is how collectFinished finds its
// transfer.
bool CurlMulti::add(HttpTransfer* transfer, CURL* easy) {
    if (!m_multi)
        return false;
    const CURLMcode code = curl_multi_add_handle(m_multi, easy);
    if (code != CURLM_OK) {
        qCWarning(lcNet) << "libcurl refused a transfer:" << curl_multi_strerror(code);
        return false;
    }
    m_running.insert(easy, transfer);
    return true;
}

// A handle no longer in m_running is left alone, so a second remove, or one after it finished,
// does nothing.
void CurlMulti::remove(CURL* easy) {
    if (m_running.remove(easy))
        curl_multi_remove_handle(m_multi, easy);
}

int CurlMulti::onSocketRequest(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<CurlMulti*>(self)->watch(socket, what);
    return 0;
}

// A negative time-out means no timer is wanted; longer waits are capped at INT_MAX ms for QTimer.
int CurlMulti::onTimerRequest(CURLM*, long timeoutMs, void* self) {
    QTimer* timer = static_cast<CurlMulti*>(self)->m_timer;
    // libcurl must not be called from here: a time-out of 0 is served by the next loop turn.
    if (timeoutMs < 0)
        timer->stop();
    else
        timer->start(int(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

// CURL_POLL_REMOVE drops the socket's entry. Any other value creates the entry if needed and
// switches each notifier. For example, CURL_POLL_IN enables reading and disables writing.
void CurlMulti::watch(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        const SocketWatch watch = m_sockets.take(socket);
        retire(watch.read);
        retire(watch.write);
        return;
    }
    SocketWatch& watch = m_sockets[socket];
    watchFor(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN);
    watchFor(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT);
}

// A notifier is created the first time its direction is wanted and is only enabled or disabled
// afterwards; its lambda carries the matching CURL_CSELECT bit.
void CurlMulti::watchFor(QSocketNotifier*& notifier, curl_socket_t socket,
                         QSocketNotifier::Type type, bool wanted) {
    if (!wanted) {
        if (notifier)
            notifier->setEnabled(false);
        return;
    }
    if (!notifier) {
        notifier = new QSocketNotifier(qintptr(socket), type, this);
        const int eventMask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        connect(notifier, &QSocketNotifier::activated, this,
                [this, socket, eventMask] { socketActivity(socket, eventMask); });
    }
    notifier->setEnabled(true);
}

// collectFinished runs even when socket_action failed, so finished transfers are still reported.
void CurlMulti::socketActivity(curl_socket_t socket, int eventMask) {
    if (!m_multi)
        return;
    int running = 0;
    const CURLMcode code = curl_multi_socket_action(m_multi, socket, eventMask, &running);
    if (code != CURLM_OK)
        qCWarning(lcNet) << "libcurl could not serve a socket event:" << curl_multi_strerror(code);
    collectFinished();
}

// Each transfer leaves m_running before onCurlDone, so a remove it calls from there does nothing.
void CurlMulti::collectFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message is invalid once its handle leaves the multi handle.
        CURL* const easy = message->easy_handle;
        const CURLcode code = message->data.result;
        HttpTransfer* const transfer = m_running.take(easy);
        curl_multi_remove_handle(m_multi, easy);
        if (transfer)
            transfer->onCurlDone(code);
    }
}

} // namespace tamso

#include "moc_curlmulti.cpp"
