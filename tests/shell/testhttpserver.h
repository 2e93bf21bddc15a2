/*
 * Listens on a free loopback port as soon as it is built, and sends one fixed page to every
 * request. Each new connection is parented to the server and read into its own buffer until the
 * blank line that ends the headers. The target is then taken from the request line and recorded,
 * and the page goes out after the delay, followed by a close.
 */
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A tiny HTTP server on 127.0.0.1 for the passport page: answers every request with one HTML
// page, optionally after a delay, and records the request targets.
class TestHttpServer : public QObject {
    Q_OBJECT
public:
    explicit TestHttpServer(QByteArray page, int delayMs = 0)
        : m_page(std::move(page))
        , m_delayMs(delayMs) {
        connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::accept);
        // With no port given, the system picks a free one; port() and base() read it back from the
        // listening server.
        m_server.listen(QHostAddress::LocalHost);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const {
        return QStringLiteral("http://127.0.0.1:%1/KS/SDA/Go.asp?sn=sm").arg(port());
    }
    // Request targets ("/KS/SDA/Go.asp?sn=sm&a=login"), favicon requests left out.
    QStringList requests;

    // A port on 127.0.0.1 that refuses connections.
    static quint16 refusedPort() {
        // The system hands out a free port, and close() releases it with nothing left listening,
        // so a connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        return port;
    }

private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        }
    }

    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // Only the headers count: a request whose blank line has not arrived yet waits for more
        // bytes, and any body is ignored.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A request line such as "GET /KS/SDA/Go.asp?sn=sm HTTP/1.1" splits on spaces into three
        // parts; the target is the second, and a line without one records an empty string.
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString target = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
        m_buffers.remove(socket);
        if (!target.startsWith(QLatin1String("/favicon")))
            requests.append(target);
        // The socket is the timer's context, so a socket deleted before the delay ends gets no
        // reply.
        QTimer::singleShot(m_delayMs, socket, [this, socket] {
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                          "Content-Length: " +
                          QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" +
                          m_page);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QByteArray m_page;
    int m_delayMs;
    // Holds partial requests by socket; an entry goes away once its headers are complete.
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
