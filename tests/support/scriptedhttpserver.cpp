/*
 * Serves scripted HTTP/1.0 answers on localhost to tests through the event loop. accept wraps each
 * incoming socket in an Exchange that owns it. read collects bytes until the blank line that ends
 * the headers, records the request and picks its response. After delayMs, answer writes the status
 * line and headers, and writeBody streams the body in pieces. writeBody stops at pauseAfter or
 * closeAfter: it either closes the connection or parks the exchange in m_paused until
 * resumePaused. An exchange deletes itself on disconnect and leaves m_paused first.
 */
#include "support/scriptedhttpserver.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace tamso::test {

namespace {

// Codes not listed get the word "Status", so a script may use any status number.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Splitting on '\n' and trimming each line also drops the '\r'. Missing request-line fields come
// out empty through value(). Lines with no colon, or one at index 0, are skipped, which includes
// the blank final line. Repeated headers are all kept in order.
RecordedRequest parseRequest(const QByteArray& raw) {
    RecordedRequest request;
    request.raw = raw;
    const QList<QByteArray> lines = raw.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return request;
}

} // namespace

// Per-connection state. It is a QObject so that it can parent the socket and serve as the context
// of every timer and connection, so deleting it also drops the pending callbacks.
struct ScriptedHttpServer::Exchange : QObject {
    QTcpSocket* socket = nullptr;
    QByteArray received;
    bool requestComplete = false;
    ScriptedResponse response;
    qint64 written = 0;
    bool resumed = false;
};

ScriptedResponse ScriptedResponse::ok(QByteArray body) {
    ScriptedResponse response;
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::redirect(const QByteArray& location, int status) {
    ScriptedResponse response;
    response.status = status;
    response.headers.emplaceBack("Location", location);
    response.body = "moved";
    return response;
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

// Listening without a port picks a free one; it is kept in m_port so listenAgain can reuse it.
ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost);
    m_port = m_server.serverPort();
}

bool ScriptedHttpServer::listenAgain() {
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_port);
}

QUrl ScriptedHttpServer::url(const QString& target) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(target));
}

void ScriptedHttpServer::setResponse(const QString& target, const ScriptedResponse& response) {
    m_responses.insert(target, response);
}

// Example: first "/r", hops 3, final "/end" sets /r→/r/2, /r/2→/r/3 and /r/3→/end. With hops 0,
// nothing is set.
QString ScriptedHttpServer::addRedirectChain(const QString& first, int hops,
                                             const QString& finalTarget) {
    QString from = first;
    for (int hop = 1; hop <= hops; ++hop) {
        const QString to =
            hop == hops ? finalTarget : QStringLiteral("%1/%2").arg(first).arg(hop + 1);
        setResponse(from, ScriptedResponse::redirect(to.toUtf8()));
        from = to;
    }
    return first;
}

QStringList ScriptedHttpServer::targets() const {
    QStringList targets;
    for (const RecordedRequest& request : m_requests)
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

// The set is taken out first, so the loop walks over a copy that writeBody's own changes to
// m_paused cannot touch.
void ScriptedHttpServer::resumePaused() {
    const QSet<Exchange*> paused = std::exchange(m_paused, {});
    for (Exchange* exchange : paused) {
        exchange->resumed = true;
        writeBody(exchange);
    }
}

// The port was free a moment ago and is closed again, so connecting to it is refused unless
// something else has taken it since.
quint16 ScriptedHttpServer::refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void ScriptedHttpServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* exchange = new Exchange;
        exchange->setParent(this);
        exchange->socket = socket;
        socket->setParent(exchange);
        connect(socket, &QTcpSocket::readyRead, exchange, [this, exchange] { read(exchange); });
        // Removing the exchange from m_paused keeps resumePaused from reaching an exchange that
        // has been deleted. deleteLater also deletes the socket, its child.
        connect(socket, &QTcpSocket::disconnected, exchange, [this, exchange] {
            m_paused.remove(exchange);
            exchange->deleteLater();
        });
    }
}

void ScriptedHttpServer::read(Exchange* exchange) {
    // The socket is drained even after the request is complete, so later bytes are read and thrown
    // away.
    const QByteArray data = exchange->socket->readAll();
    if (exchange->requestComplete)
        return; // one request per connection; anything after it is ignored
    exchange->received += data;
    const qsizetype end = exchange->received.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    exchange->requestComplete = true;
    // Cutting at the blank line keeps any body the client sent out of raw and the parsed headers.
    exchange->received.truncate(end + 4);
    const RecordedRequest request = parseRequest(exchange->received);
    m_requests.append(request);
    exchange->response = responseFor(request.target);
    emit requestReceived();
    // A silent answer is still recorded and signalled, but no timer is set. The connection stays
    // open until the client closes it.
    if (exchange->response.silent)
        return;
    // With the exchange as timer context, a client that disconnects during the delay is never
    // answered.
    QTimer::singleShot(exchange->response.delayMs, exchange,
                       [this, exchange] { answer(exchange); });
}

// Content-Length is the full bodySize even when pauseAfter or closeAfter cut the body short, so
// the client sees a short reply.
void ScriptedHttpServer::answer(Exchange* exchange) {
    const ScriptedResponse& response = exchange->response;
    QByteArray head = "HTTP/1.0 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.sendContentLength)
        head += "Content-Length: " + QByteArray::number(response.bodySize()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    exchange->socket->write(head);
    writeBody(exchange);
}

// Example: a 10-byte body with pauseAfter 4 and chunkSize 3. The limit is 4, so a piece of 3 goes
// out, then min(3,1)=1, and written reaches 4. That is neither total nor closeAfter, so the
// exchange is paused. After resumePaused the limit is 10, pieces of 3 and 3 follow, and the
// connection closes.
void ScriptedHttpServer::writeBody(Exchange* exchange) {
    // Bytes waiting in the socket before more are made: a huge body streams instead of piling up.
    constexpr qint64 kMaxQueued = 1 << 20;
    const ScriptedResponse& response = exchange->response;
    const qint64 total = response.bodySize();
    qint64 limit = total;
    if (response.pauseAfter >= 0 && !exchange->resumed)
        limit = std::min(limit, response.pauseAfter);
    if (response.closeAfter >= 0)
        limit = std::min(limit, response.closeAfter);

    if (exchange->written < limit) {
        QTcpSocket* socket = exchange->socket;
        // With more than 1 MiB still queued, writing resumes on the next bytesWritten signal only,
        // once.
        if (socket->bytesToWrite() > kMaxQueued) {
            connect(
                socket, &QTcpSocket::bytesWritten, exchange,
                [this, exchange] { writeBody(exchange); }, Qt::SingleShotConnection);
            return;
        }
        const qint64 left = limit - exchange->written;
        const qint64 piece = response.chunkSize > 0 ? std::min<qint64>(response.chunkSize, left)
                                                    : std::min(left, kMaxQueued);
        // A generated body is made piece by piece, so only one piece is ever held in memory.
        socket->write(response.generatedBodySize >= 0
                          ? QByteArray(qsizetype(piece), 'g')
                          : response.body.mid(qsizetype(exchange->written), qsizetype(piece)));
        socket->flush();
        exchange->written += piece;
        if (exchange->written < limit) {
            QTimer::singleShot(response.chunkSize > 0 ? response.chunkIntervalMs : 0, exchange,
                               [this, exchange] { writeBody(exchange); });
            return;
        }
    }
    // closeAfter 0 matches at once, so only the status line and headers are sent before closing.
    if (exchange->written == total || exchange->written == response.closeAfter) {
        exchange->socket->disconnectFromHost();
        return;
    }
    exchange->socket->flush();
    m_paused.insert(exchange);
    emit paused();
}

// Example: "/a?x=1" first looks for "/a?x=1", then for "/a", and otherwise gets 404.
ScriptedResponse ScriptedHttpServer::responseFor(const QByteArray& target) const {
    const QString text = QString::fromUtf8(target);
    if (const auto it = m_responses.find(text); it != m_responses.end())
        return *it;
    if (const auto it = m_responses.find(text.section(QLatin1Char('?'), 0, 0));
        it != m_responses.end())
        return *it;
    ScriptedResponse notFound;
    notFound.status = 404;
    notFound.body = "no such page";
    return notFound;
}

} // namespace tamso::test

#include "moc_scriptedhttpserver.cpp"
