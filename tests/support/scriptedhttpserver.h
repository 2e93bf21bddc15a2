#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tamso::test {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One answer of ScriptedHttpServer.
struct ScriptedResponse {
    int status = 200;
    // Header lines sent after the status line, in order (Content-Length and "Connection: close"
    // are added by the server).
    HeaderList headers;
    QByteArray body;
    // Without Content-Length the body ends when the server closes the connection.
    bool sendContentLength = true;
    // Milliseconds to wait before answering.
    int delayMs = 0;
    // Reads the request and never answers; the connection stays open.
    bool silent = false;
    // >= 0: the body is this many bytes 'g', made while they are sent (in place of body), so a
    // huge body costs the test no memory.
    qint64 generatedBodySize = -1;
    // > 0: the body goes out in pieces of this size, one per event-loop turn.
    qsizetype chunkSize = 0;
    // Milliseconds between two pieces of chunkSize (a slow sender).
    int chunkIntervalMs = 0;
    // >= 0: writing stops after that many body bytes until resumePaused() (never, if not called).
    qint64 pauseAfter = -1;
    // >= 0: the connection is closed after that many body bytes (a truncated reply).
    qint64 closeAfter = -1;

    qint64 bodySize() const { return generatedBodySize >= 0 ? generatedBodySize : body.size(); }

    static ScriptedResponse ok(QByteArray body);
    static ScriptedResponse redirect(const QByteArray& location, int status = 302);
};

// A request as the server received it.
struct RecordedRequest {
    // Request line and header lines up to and including the blank line, byte for byte.
    QByteArray raw;
    QByteArray method;
    QByteArray target;
    QByteArray version;
    HeaderList headers;
    // The values of every header line of that name (letter case ignored), in order.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// An HTTP/1.0 server on 127.0.0.1 for tests, driven by the test's event loop. Answers are
// scripted per target; every request is recorded. One request per connection, which is closed
// after the answer.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at a free port.
    explicit ScriptedHttpServer(QObject* parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    // The port chosen at construction, also while the server does not listen.
    quint16 port() const { return m_port; }
    // Stops accepting connections, so connecting is refused (answers under way go on).
    void stopListening() { m_server.close(); }
    // Listens on the same port again; false when that fails.
    bool listenAgain();
    // "http://127.0.0.1:<port>" followed by target ("/path?query").
    QUrl url(const QString& target) const;

    // The answer to a request for target: an exact match of path and query first, then of the
    // path alone; anything else gets 404 with a short body.
    void setResponse(const QString& target, const ScriptedResponse& response);
    // Redirections first → first/2 → ... → first/<hops>, the last one to finalTarget.
    // Returns first.
    QString addRedirectChain(const QString& first, int hops, const QString& finalTarget);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    // Targets of the requests received, in order.
    QStringList targets() const;

    // Lets every paused answer go on to its end.
    void resumePaused();

    // A port on 127.0.0.1 on which nothing listens.
    static quint16 refusedPort();

signals:
    void requestReceived();
    // An answer has written everything up to its pause point.
    void paused();

private:
    struct Exchange;

    void accept();
    void read(Exchange* exchange);
    void answer(Exchange* exchange);
    void writeBody(Exchange* exchange);
    ScriptedResponse responseFor(const QByteArray& target) const;

    QTcpServer m_server;
    quint16 m_port = 0;
    QHash<QString, ScriptedResponse> m_responses;
    QList<RecordedRequest> m_requests;
    QSet<Exchange*> m_paused;
};

} // namespace tamso::test
