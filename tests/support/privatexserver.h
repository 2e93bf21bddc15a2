/*
 * Starts an Xvfb on the first display number from 90 to 139 whose socket and lock file are both
 * absent, and keeps ":N" as display() once that server's socket appears. If Xvfb cannot be found
 * or its process fails to start, display() stays empty and callers are expected to skip. The
 * object owns the running process, so copying is deleted and the destructor stops it.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

// An Xvfb on a free display number, stopped with the test. display() is empty when Xvfb is not
// installed or did not start.
class PrivateXServer {
public:
    PrivateXServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        // The loop ends as soon as a display is set, so at most one Xvfb is left running.
        for (int number = 90; number < 140 && m_display.isEmpty(); ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(number);
            if (QFile::exists(socket) || QFile::exists(lock))
                continue;
            m_process.start(xvfb, {QStringLiteral(":%1").arg(number), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp")});
            // A failed start ends the search outright instead of trying the next number.
            if (!m_process.waitForStarted(5000))
                return;
            // Bounded wait for the server's socket.
            for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
                QThread::msleep(50);
            // When the socket never appears, that server is stopped and the loop moves on to the
            // next free number.
            if (QFile::exists(socket))
                m_display = QStringLiteral(":%1").arg(number);
            else
                stop();
        }
    }
    ~PrivateXServer() { stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const QString& display() const { return m_display; }

private:
    // Terminate first, kill only after five seconds, then wait again so the process is gone before
    // the object is.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess m_process;
    QString m_display;
};
