// What tamso-service holds while it serves: memory for large files and reloads, a log nobody
// reads, readers that take an answer slowly or stop taking it.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long kMaxResidentKiB = 64 * 1024;

// The resident memory of a process in KiB (VmRSS), or -1.
long residentKiB(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    }
    return -1;
}

// Makes file (relative to root) size bytes long without writing them (a sparse file of zeros).
bool makeLargeFile(const QString& root, const QString& file, qint64 size) {
    QFile out(QDir(root).filePath(file));
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.resize(size);
}

// Reads everything the service has written to standard error so far, waiting up to ten seconds
// for text to appear in it.
QByteArray waitForLog(QProcess& process, QByteArray& seen, const QByteArray& text, int count = 1) {
    for (int wait = 0; wait < 100 && seen.count(text) < count; ++wait) {
        process.waitForReadyRead(100);
        seen += process.readAllStandardError();
    }
    return seen;
}

// A socket that receives little at a time, so that the server's sending waits for it.
void shrinkReceiveBuffer(TestConnection& connection, int bytes = 16 * 1024) {
    ::setsockopt(connection.socket(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Reads up to count bytes, waiting at most timeout; what came.
std::size_t readBytes(TestConnection& connection, std::size_t count,
                      std::chrono::milliseconds timeout) {
    std::size_t received = 0;
    const Clock::time_point deadline = Clock::now() + timeout;
    char buffer[65536];
    while (received < count && Clock::now() < deadline) {
        pollfd descriptor{connection.socket(), POLLIN, 0};
        if (::poll(&descriptor, 1, 100) <= 0)
            continue;
        const ssize_t got =
            ::recv(connection.socket(), buffer, std::min(sizeof buffer, count - received), 0);
        if (got <= 0)
            break;
        received += static_cast<std::size_t>(got);
    }
    return received;
}

class ServiceResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_content.ok); }
    TestContent m_content;
};

TEST_F(ServiceResources, SendsALargeFileFromDiskAndKeepsNoCopiesAcrossReloads) {
    constexpr qint64 kSize = 100 * 1024 * 1024; // more than the memory allowed
    ASSERT_TRUE(makeLargeFile(m_content.root, QStringLiteral("moneyflow/gg20.xml"), kSize));
    ServiceServer server(5000ms);
    ASSERT_EQ(server.start(m_content.root), QString());
    const qint64 pid = server.process().processId();
    long largest = residentKiB(pid);

    // A download under way, taken slowly (about 1 MB/s) while the content is read again six times.
    TestConnection download(server.port());
    shrinkReceiveBuffer(download);
    ASSERT_TRUE(download.send(Request("GET", "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=20")));
    std::atomic<bool> slowly{true};
    std::size_t received = 0;
    std::thread reader([&] {
        const Clock::time_point giveUp = Clock::now() + 120s;
        while (received < static_cast<std::size_t>(kSize) && Clock::now() < giveUp) {
            const std::size_t got = readBytes(download, slowly ? 64 * 1024 : 1 << 20, 5s);
            if (got == 0)
                break;
            received += got;
            if (slowly)
                std::this_thread::sleep_for(50ms);
        }
    });
    QByteArray log;
    for (int reload = 1; reload <= 6; ++reload) {
        // Each publication a different file.
        EXPECT_TRUE(
            makeLargeFile(m_content.root, QStringLiteral("moneyflow/gg20.xml"), kSize - reload));
        EXPECT_EQ(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
        waitForLog(server.process(), log, "reloaded", reload);
        EXPECT_EQ(log.count("reloaded"), reload) << log.toStdString();
        largest = std::max(largest, residentKiB(pid));
    }
    slowly = false;
    reader.join();
    EXPECT_LT(largest, kMaxResidentKiB) << "resident KiB";
    // The answer under way kept its own file: all of it arrived, as it was when it began.
    EXPECT_GE(received, static_cast<std::size_t>(kSize));
    EXPECT_LT(received, static_cast<std::size_t>(kSize) + 1024);
    std::cout << "largest resident memory: " << largest / 1024 << " MiB\n";
}

TEST_F(ServiceResources, KeepsAnsweringWhenNobodyReadsItsLog) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ServiceServer server;
    // Standard error is a pipe nobody reads until the end.
    server.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int writeEnd = ends[1];
    server.process().setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    ASSERT_EQ(server.start(m_content.root), QString());
    ::close(ends[1]);

    // Far more lines than the pipe and the service's queue hold, on kept-alive connections.
    std::unique_ptr<TestConnection> connection;
    for (int i = 0; i < 8000; ++i) {
        if (i % 100 == 0)
            connection = std::make_unique<TestConnection>(server.port());
        ASSERT_TRUE(connection->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
        std::string raw;
        const Clock::time_point deadline = Clock::now() + 1s;
        while (!raw.ends_with("\r\n\r\nok\n") && Clock::now() < deadline) {
            const std::optional<std::string> some = connection->readSome(1000ms);
            if (!some)
                break;
            raw += *some;
        }
        ASSERT_TRUE(raw.ends_with("\r\n\r\nok\n"))
            << "request " << i << " had no answer within 1 s";
        ASSERT_TRUE(raw.starts_with("HTTP/1.1 200 ")) << raw;
    }

    // Read at last, the log tells how many lines it dropped.
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::string text;
    for (int wait = 0; wait < 100 && text.find("log lines dropped") == std::string::npos; ++wait) {
        char buffer[65536];
        for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(count));
        std::this_thread::sleep_for(50ms);
    }
    ::close(ends[0]);
    EXPECT_NE(text.find("log lines dropped"), std::string::npos) << text.substr(0, 300);
}

// The request log's line for target: its status and body bytes.
std::optional<std::pair<int, long long>> loggedAnswer(const QString& log, const QString& target) {
    const QRegularExpression line(
        QStringLiteral(R"("GET %1 HTTP/1.1" (\d+) (\d+)$)").arg(QRegularExpression::escape(target)),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(log);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toInt(), match.captured(2).toLongLong());
}

TEST_F(ServiceResources, LogsTheBytesAReaderCutOffHadTaken) {
    constexpr qint64 kSize = 8 * 1000 * 1000;
    ASSERT_TRUE(makeLargeFile(m_content.root, QStringLiteral("moneyflow/gg10.xml"), kSize));
    ServiceServer server(1000ms);
    ASSERT_EQ(server.start(m_content.root), QString());
    const QString target = QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10");
    {
        TestConnection stalled(server.port());
        shrinkReceiveBuffer(stalled, 1); // as small as the system allows
        ASSERT_TRUE(stalled.send(Request("GET", target.toStdString())));
        // Takes nothing; the service cuts it once it is a few kilobytes behind 4 KiB/s after its
        // time-out.
        std::this_thread::sleep_for(5s);
    }
    server.stop();
    const QString log = QString::fromUtf8(server.process().readAllStandardError());
    const auto logged = loggedAnswer(log, target);
    ASSERT_TRUE(logged) << log.toStdString();
    EXPECT_EQ(logged->first, 200);
    EXPECT_LT(logged->second, kSize / 2) << "logged as sent: more than the reader could take";
}

TEST_F(ServiceResources, KeepsSendingToAReaderThatKeepsTakingIt) {
    constexpr qint64 kSize = 64 * 1024 * 1024;
    ASSERT_TRUE(makeLargeFile(m_content.root, QStringLiteral("moneyflow/gg10.xml"), kSize));
    ServiceServer server(1000ms);
    ASSERT_EQ(server.start(m_content.root), QString());
    const QString target = QStringLiteral("/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10");
    TestConnection reader(server.port());
    ASSERT_TRUE(reader.send(Request("GET", target.toStdString())));
    // About 500 KB/s, far above the slowest speed the service accepts and far below what it
    // sends, for four times the time-out: the socket buffers fill, and from then on the reader
    // frees them a little at a time.
    std::size_t received = 0;
    for (const Clock::time_point end = Clock::now() + 4s; Clock::now() < end;) {
        received += readBytes(reader, 50 * 1024, 1s);
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_GT(received, 1000u * 1000u);
    // An answer is logged once it ends: nothing yet for the reader that keeps up.
    server.process().waitForReadyRead(200);
    const QByteArray log = server.process().readAllStandardError();
    EXPECT_FALSE(loggedAnswer(QString::fromUtf8(log), target))
        << "the service cut a reader that kept up: " << log.toStdString();
}

} // namespace
