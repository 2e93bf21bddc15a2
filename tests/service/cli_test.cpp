// The tamso-service program as scripts use it: exit codes, the address line, --check, the request
// log, stopping by signal.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>

namespace {

// What one run of tamso-service gave; out and err stay empty when the run did not finish, because
// they are read only after it ends.
struct ServiceRun {
    int exitCode = -1; // -1: crashed or did not end in time
    QByteArray out;
    QByteArray err;
};

// Waits up to 30 seconds; on a time-out the process goes to endProcess and the default run is
// returned. A crash also keeps exitCode at -1, because the code is read only on a normal exit.
ServiceRun runService(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(TAMSO_SERVICE_PATH), arguments);
    ServiceRun run;
    if (!process.waitForFinished(30000)) {
        endProcess(process);
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

class ServiceCli : public ::testing::Test {
protected:
    // The assertion stops any test whose content folder could not be prepared.
    void SetUp() override { ASSERT_TRUE(m_content.ok); }
    TestContent m_content;
};

} // namespace

TEST_F(ServiceCli, RefusesBadCommandLinesWithUsageAndExit2) {
    // Each of these command lines is expected to be refused: no arguments, --root without a value,
    // --listen given only a host, an unknown option, and --check with an address that is not http.
    const QList<QStringList> commandLines = {
        {},
        {QStringLiteral("--root")},
        {QStringLiteral("--root"), m_content.root, QStringLiteral("--listen"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("--root"), m_content.root, QStringLiteral("--bogus"), QStringLiteral("1")},
        {QStringLiteral("--check"), QStringLiteral("nothttp")},
    };
    for (const QStringList& arguments : commandLines) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ServiceRun run = runService(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains("usage: tamso-service")) << run.err.toStdString();
        // The usage text goes to standard error only. With --help it goes to standard output
        // instead, and the exit code is 0.
        EXPECT_TRUE(run.out.isEmpty());
    }
    const ServiceRun help = runService({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: tamso-service"));
}

TEST_F(ServiceCli, FailsWithExit1WithoutContentOrPort) {
    // A root that does not exist must end the run with exit 1 and an error naming the path.
    const ServiceRun missing =
        runService({QStringLiteral("--root"), m_content.root + QStringLiteral("/absent"),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("absent")) << missing.err.toStdString();

    // A second server on a port in use must fail, not share the port.
    ServiceServer first;
    ASSERT_EQ(first.start(m_content.root), QString());
    // The port is held by the first server, so this run must exit 1 and print nothing on standard
    // output.
    const ServiceRun second =
        runService({QStringLiteral("--root"), m_content.root, QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:%1").arg(first.port())});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.out.isEmpty());
}

TEST_F(ServiceCli, ChecksAnAddress) {
    ServiceServer server;
    ASSERT_EQ(server.start(m_content.root), QString());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    struct Case {
        QString url;
        int exitCode;
    };
    // --check is expected to exit 0 for the health check and the login page, and 1 for an unknown
    // action or for a port where no server listens.
    const Case cases[] = {
        {base + QStringLiteral("/healthz"), 0},
        {base + QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=login"), 0},
        {base + QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=nothing"), 1},
        {QStringLiteral("http://127.0.0.1:%1/healthz").arg(freeLoopbackPort()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(runService({QStringLiteral("--check"), c.url}).exitCode, c.exitCode);
    }
}

TEST_F(ServiceCli, LogsEveryRequestInCommonLogFormat) {
    ServiceServer server;
    ASSERT_EQ(server.start(m_content.root), QString());
    ASSERT_TRUE(Exchange(server.port(), Request("GET", "/KS/SDA/Go.asp?sn=sm&a=login")));
    ASSERT_TRUE(Exchange(server.port(), Request("HEAD", "/KS/SDA/Go.asp?sn=sm&a=help")));
    ASSERT_TRUE(Exchange(server.port(), Request("GET", "/absent")));
    server.stop();
    // The request log is read from standard error after the stop, once the process has ended.
    const QString log = QString::fromUtf8(server.process().readAllStandardError());
    // Builds a pattern for one whole log line: the loopback client, "-" identity and user, a
    // bracketed +0000 time, the quoted request, then the status and byte count. Only the request
    // is escaped, so bytes can be a pattern such as \d+. MultilineOption makes ^ and $ match at
    // each line.
    const auto line = [](const QString& request, const QString& status, const QString& bytes) {
        return QRegularExpression(
            QStringLiteral(R"(^127\.0\.0\.1 - - \[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} )"
                           R"(\+0000\] "%1" %2 %3$)")
                .arg(QRegularExpression::escape(request), status, bytes),
            QRegularExpression::MultilineOption);
    };
    // The logged byte count for the login page must equal the size of login.html.
    const QString login = QString::number(m_content.bytes("login.html").size());
    EXPECT_TRUE(line(QStringLiteral("GET /KS/SDA/Go.asp?sn=sm&a=login HTTP/1.1"),
                     QStringLiteral("200"), login)
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    // A HEAD answer logs "-" for its bytes.
    EXPECT_TRUE(line(QStringLiteral("HEAD /KS/SDA/Go.asp?sn=sm&a=help HTTP/1.1"),
                     QStringLiteral("200"), QStringLiteral("-"))
                    .match(log)
                    .hasMatch())
        << log.toStdString();
    EXPECT_TRUE(
        line(QStringLiteral("GET /absent HTTP/1.1"), QStringLiteral("404"), QStringLiteral("\\d+"))
            .match(log)
            .hasMatch())
        << log.toStdString();
}

TEST_F(ServiceCli, StopsCleanlyOnSigintAndSigterm) {
    // Each signal gets a fresh server and fresh clients.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A time-out far beyond the wait below: the stop must not wait for it.
        ServiceServer server(std::chrono::minutes(10));
        ASSERT_EQ(server.start(m_content.root), QString());
        // Clients keeping idle or half-sent requests open must not hold up the stop.
        TestConnection idle(server.port());
        ASSERT_TRUE(idle.connected());
        TestConnection halfSent(server.port());
        ASSERT_TRUE(halfSent.send("GET /healthz HTTP/1.1\r\nHo"));
        TestConnection keptAlive(server.port());
        ASSERT_TRUE(keptAlive.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
        // Connections are taken up in the order they came: once the last one is answered, the
        // server waits on all three.
        ASSERT_TRUE(keptAlive.readSome(std::chrono::seconds(10)).has_value());
        ::kill(static_cast<pid_t>(server.process().processId()), signal);
        // Ten seconds is far below the ten-minute time-out, so finishing in time shows the open
        // connections were not waited out.
        ASSERT_TRUE(server.process().waitForFinished(10000));
        EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.process().exitCode(), 0);
    }
}

TEST_F(ServiceCli, LogsRequestsTheLibraryRejectsWithTheClientAddress) {
    ServiceServer server;
    ASSERT_EQ(server.start(m_content.root), QString());
    // Requests the HTTP library refuses to read before any handler sees them.
    for (const std::string& request :
         {std::string("GET\r\n\r\n"), std::string("GET /healthz HTTP/9.9\r\n\r\n"),
          "GET /" + std::string(10000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(request));
        ASSERT_TRUE(connection.readUntilClosed(std::chrono::seconds(5)).has_value());
    }
    server.stop();
    const QString log = QString::fromUtf8(server.process().readAllStandardError());
    // Captures the address field of every line whose status is 400 or 414.
    const QRegularExpression rejected(
        QStringLiteral(R"(^(\S+) - - \[[^]]+\] "[^"]*" (400|414) \d+$)"),
        QRegularExpression::MultilineOption);
    int lines = 0;
    for (auto match = rejected.globalMatch(log); match.hasNext(); ++lines)
        EXPECT_EQ(match.next().captured(1).toStdString(), "127.0.0.1") << log.toStdString();
    // There must be exactly one such line for each of the three rejected requests.
    EXPECT_EQ(lines, 3) << log.toStdString();
}

namespace {

// On a 200 answer returns the body, otherwise "(status)", or "(0)" when no answer came, so a
// failed comparison shows the status.
std::string body(int port, const std::string& target) {
    const std::optional<HttpAnswer> answer = Exchange(port, Request("GET", target));
    return answer && answer->status == 200
               ? answer->body
               : "(" + std::to_string(answer ? answer->status : 0) + ")";
}

// Waits up to ten seconds for the service's standard error to contain text; all of it so far.
QByteArray waitForLog(QProcess& process, QByteArray& seen, const QByteArray& text) {
    // Polls up to 100 times for 100 ms. Because seen accumulates across calls, text logged earlier
    // still counts. It returns even if the text never appears, and the expectations that follow
    // then fail.
    for (int wait = 0; wait < 100 && !seen.contains(text); ++wait) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardError();
    }
    return seen;
}

} // namespace

TEST_F(ServiceCli, ReloadsTheContentWholeOnSighup) {
    ServiceServer server;
    ASSERT_EQ(server.start(m_content.root), QString());
    const pid_t pid = static_cast<pid_t>(server.process().processId());
    const std::string manifest = "/KS/SDA/Go.asp?sn=sm&a=update";
    const std::string signature = "/KS/SDA/upd/manifest.sig";
    EXPECT_EQ(body(server.port(), manifest), m_content.bytes("update/manifest.json").toStdString());

    // A new publication: a new file, then the manifest and its signature.
    const QByteArray file("the bytes of the second publication\n");
    // The new file is named by the hex SHA-256 of its bytes and is served at /KS/SDA/upd/ followed
    // by that name.
    const std::string hash =
        QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().toStdString();
    ASSERT_TRUE(publish(m_content.root,
                        QStringLiteral("update/files/") + QString::fromStdString(hash), file));
    ASSERT_TRUE(
        publish(m_content.root, QStringLiteral("update/manifest.json"), "{\"version\":4}\n"));
    ASSERT_TRUE(
        publish(m_content.root, QStringLiteral("update/manifest.sig"), "c2lnbmF0dXJlIDQ=\n"));
    ASSERT_TRUE(publish(m_content.root, QStringLiteral("moneyflow/gg0.xml"), "<moneyflow/>\n"));
    EXPECT_EQ(body(server.port(), manifest), m_content.bytes("update/manifest.json").toStdString())
        << "the service read the folder again before it was told to";

    QByteArray log;
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    // Requests wait until the service has logged the reload.
    waitForLog(server.process(), log, "reloaded");
    ASSERT_EQ(server.process().state(), QProcess::Running) << log.toStdString();
    EXPECT_EQ(body(server.port(), manifest), "{\"version\":4}\n") << log.toStdString();
    EXPECT_EQ(body(server.port(), signature), "c2lnbmF0dXJlIDQ=\n");
    EXPECT_EQ(body(server.port(), "/KS/SDA/upd/" + hash), file.toStdString());
    EXPECT_EQ(body(server.port(), "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0"), "<moneyflow/>\n");

    // A publication caught half-way (a manifest without its signature) is not taken: the previous
    // pair stays, whole.
    ASSERT_TRUE(
        QFile::remove(QDir(m_content.root).filePath(QStringLiteral("update/manifest.sig"))));
    ASSERT_TRUE(
        publish(m_content.root, QStringLiteral("update/manifest.json"), "{\"version\":5}\n"));
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    waitForLog(server.process(), log, "reloading the content failed");
    EXPECT_TRUE(log.contains("update/manifest.sig")) << log.toStdString();
    EXPECT_EQ(body(server.port(), manifest), "{\"version\":4}\n");
    EXPECT_EQ(body(server.port(), signature), "c2lnbmF0dXJlIDQ=\n");

    // So does a folder that cannot be read at all.
    QTemporaryDir moved;
    // Moving the root away leaves its path pointing at nothing. The reload fails, while the
    // service keeps running with the content it had.
    ASSERT_TRUE(QDir().rename(m_content.root, QDir(moved.path()).filePath(QStringLiteral("c"))));
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    waitForLog(server.process(), log, "is not a readable folder");
    EXPECT_EQ(body(server.port(), manifest), "{\"version\":4}\n") << log.toStdString();
    EXPECT_EQ(server.process().state(), QProcess::Running);
}
