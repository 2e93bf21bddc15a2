#pragma once

#include "httpexchange.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <utility>

// A server under test, started by the test on 127.0.0.1 over a content folder and stopped by it.
class TestServer {
public:
    virtual ~TestServer() = default;
    virtual QString name() const = 0;
    // Starts the server; an empty text on success, otherwise what went wrong.
    virtual QString start(const QString& contentRoot) = 0;
    virtual void stop() = 0;
    virtual int port() const = 0;
    // The time-out the server was started with.
    static constexpr std::chrono::milliseconds kTimeout{1000};
};

// Ends a QProcess: politely first, so the server stops cleanly; waits are bounded.
inline void endProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The built tamso-service (TAMSO_SERVICE_PATH) on port 0, with a short time-out unless told
// otherwise; extraArguments follow it.
class ServiceServer final : public TestServer {
public:
    explicit ServiceServer(std::chrono::milliseconds timeout = kTimeout,
                           QStringList extraArguments = {})
        : m_timeout(timeout)
        , m_extraArguments(std::move(extraArguments)) {}
    ~ServiceServer() override { stop(); }
    QString name() const override { return QStringLiteral("tamso-service"); }
    QString start(const QString& contentRoot) override {
        const QStringList arguments = {
            QStringLiteral("--root"),       contentRoot,
            QStringLiteral("--listen"),     QStringLiteral("127.0.0.1:0"),
            QStringLiteral("--timeout-ms"), QString::number(m_timeout.count())};
        m_process.start(QStringLiteral(TAMSO_SERVICE_PATH), arguments + m_extraArguments);
        if (!m_process.waitForStarted(10000))
            return QStringLiteral("tamso-service did not start");
        // The first line of standard output is the address it listens on.
        for (int wait = 0; wait < 100 && !m_process.canReadLine(); ++wait)
            m_process.waitForReadyRead(100);
        const QString address = QString::fromLatin1(m_process.readLine()).trimmed();
        if (!address.startsWith(QLatin1String("127.0.0.1:")))
            return QStringLiteral("tamso-service printed no address: ") +
                   QString::fromLocal8Bit(m_process.readAllStandardError());
        m_port = address.section(QLatin1Char(':'), 1).toInt();
        return QString();
    }
    void stop() override { endProcess(m_process); }
    int port() const override { return m_port; }
    QProcess& process() { return m_process; }

private:
    std::chrono::milliseconds m_timeout;
    QStringList m_extraArguments;
    QProcess m_process;
    int m_port = 0;
};

// nginx from the Debian package with deploy/nginx.conf (TAMSO_NGINX_TEMPLATE) filled in for a
// private folder: its own pid file, logs and temporary files, in the foreground.
class NginxServer final : public TestServer {
public:
    ~NginxServer() override { stop(); }

    static QString binary() {
        QString found = QStandardPaths::findExecutable(QStringLiteral("nginx"));
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(
                QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return found;
    }

    QString name() const override { return QStringLiteral("nginx"); }
    QString start(const QString& contentRoot) override {
        QFile templateFile(QStringLiteral(TAMSO_NGINX_TEMPLATE));
        if (!m_runDir.isValid() || !templateFile.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the nginx template");
        // nginx started as root serves from unprivileged worker processes.
        QFile::setPermissions(m_runDir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::ExeGroup | QFile::ReadOther |
                                                   QFile::ExeOther);
        const QString configTemplate = QString::fromUtf8(templateFile.readAll());
        // A port that was free a moment ago; another program may take it first, so try again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = freeLoopbackPort();
            QString config = configTemplate;
            config.replace(QLatin1String("@CONTENT_ROOT@"), contentRoot)
                .replace(QLatin1String("@LISTEN@"), QStringLiteral("127.0.0.1:%1").arg(m_port))
                .replace(QLatin1String("@RUN_DIR@"), m_runDir.path())
                .replace(QLatin1String("@TIMEOUT@"), QStringLiteral("%1ms").arg(kTimeout.count()));
            const QString configPath = QDir(m_runDir.path()).filePath(QStringLiteral("nginx.conf"));
            QFile configFile(configPath);
            if (!configFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                configFile.write(config.toUtf8()) < 0)
                return QStringLiteral("cannot write the nginx configuration");
            configFile.close();
            m_process.start(binary(), {QStringLiteral("-p"), m_runDir.path(), QStringLiteral("-e"),
                                       QDir(m_runDir.path()).filePath(QStringLiteral("error.log")),
                                       QStringLiteral("-c"), configPath, QStringLiteral("-g"),
                                       QStringLiteral("daemon off;")});
            if (!m_process.waitForStarted(10000))
                return QStringLiteral("nginx did not start");
            for (int wait = 0; wait < 100 && m_process.state() == QProcess::Running; ++wait) {
                if (TestConnection(m_port).connected())
                    return QString();
                QThread::msleep(50);
            }
            endProcess(m_process);
        }
        QFile errors(QDir(m_runDir.path()).filePath(QStringLiteral("error.log")));
        errors.open(QIODevice::ReadOnly);
        return QStringLiteral("nginx did not listen: ") + QString::fromUtf8(errors.readAll());
    }
    void stop() override { endProcess(m_process); }
    int port() const override { return m_port; }

private:
    QTemporaryDir m_runDir;
    QProcess m_process;
    int m_port = 0;
};
