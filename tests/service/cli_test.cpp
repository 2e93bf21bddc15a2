// The tamso-service program as scripts use it: exit codes, the address line, --check, the request
// log, stopping by signal.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct ServiceRun {
    int exitCode = -1; // -1: crashed or did not end in time
    QByteArray out;
    QByteArray err;
};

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
    void SetUp() override { ASSERT_TRUE(m_content.ok); }
    TestContent m_content;
};

} // namespace

TEST_F(ServiceCli, RefusesBadCommandLinesWithUsageAndExit2) {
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
        EXPECT_TRUE(run.out.isEmpty());
    }
    const ServiceRun help = runService({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: tamso-service"));
}

TEST_F(ServiceCli, FailsWithExit1WithoutContentOrPort) {
    const ServiceRun missing =
        runService({QStringLiteral("--root"), m_content.root + QStringLiteral("/absent"),
                    QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("absent")) << missing.err.toStdString();

    // A second server on a port in use must fail, not share the port.
    ServiceServer first;
    ASSERT_EQ(first.start(m_content.root), QString());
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
    const QString log = QString::fromUtf8(server.process().readAllStandardError());
    const auto line = [](const QString& request, const QString& status, const QString& bytes) {
        return QRegularExpression(
            QStringLiteral(R"(^127\.0\.0\.1 - - \[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} )"
                           R"(\+0000\] "%1" %2 %3$)")
                .arg(QRegularExpression::escape(request), status, bytes),
            QRegularExpression::MultilineOption);
    };
    const QString login = QString::number(m_content.bytes("login.html").size());
    EXPECT_TRUE(line(QStringLiteral("GET /KS/SDA/Go.asp?sn=sm&a=login HTTP/1.1"),
                     QStringLiteral("200"), login)
                    .match(log)
                    .hasMatch())
        << log.toStdString();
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
        ASSERT_TRUE(server.process().waitForFinished(10000));
        EXPECT_EQ(server.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.process().exitCode(), 0);
    }
}
