// Slow and greedy clients against the servers on 127.0.0.1: what one client address may hold, how
// long an idle connection may stay, and that everyone else is still answered meanwhile.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Clients that take connections and hold them as long as a server lets them, spread over a few
// loopback addresses: even ones send a request one byte at a time, odd ones ask for a document on
// a kept-alive connection and then stay silent. Each connects again soon after the server closes
// on it. They run on their own thread, bounded in number and by stop().
class SlowClients {
public:
    SlowClients(int port, std::vector<std::string> sources, int count)
        : m_port(port)
        , m_sources(std::move(sources))
        , m_clients(static_cast<std::size_t>(count)) {}
    ~SlowClients() { stop(); }

    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // How many of their connections are open at this moment.
    int openNow() const { return m_open; }

private:
    struct Client {
        std::unique_ptr<TestConnection> connection;
        Clock::time_point retryAt;
    };

    void connect(std::size_t index, Client& client) {
        client.connection =
            std::make_unique<TestConnection>(m_port, m_sources[index % m_sources.size()]);
        const bool trickles = index % 2 == 0;
        const std::string start = trickles ? "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Slow: "
                                           : "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
        if (!client.connection->connected() || !client.connection->send(start))
            drop(client);
    }
    static void drop(Client& client) {
        client.connection.reset();
        client.retryAt = Clock::now() + 20ms;
    }

    void run() {
        Clock::time_point nextByte = Clock::now();
        while (!m_stopping) {
            const bool sendByte = Clock::now() >= nextByte;
            if (sendByte)
                nextByte = Clock::now() + 200ms;
            int open = 0;
            for (std::size_t i = 0; i < m_clients.size(); ++i) {
                Client& client = m_clients[i];
                if (!client.connection && Clock::now() >= client.retryAt)
                    connect(i, client);
                if (!client.connection)
                    continue;
                if (client.connection->closedByServer()) {
                    drop(client);
                    continue;
                }
                if (sendByte && i % 2 == 0 && !client.connection->send("a")) {
                    drop(client);
                    continue;
                }
                ++open;
            }
            m_open = open;
            std::this_thread::sleep_for(20ms);
        }
        m_clients.clear();
    }

    int m_port;
    std::vector<std::string> m_sources;
    std::vector<Client> m_clients;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_open{0};
    std::thread m_thread;
};

// One request from 127.0.0.1 on a new connection, waiting at most limit for the whole answer.
struct TimedAnswer {
    std::optional<HttpAnswer> answer;
    Clock::duration took{};
};

TimedAnswer timedGet(int port, const std::string& target, std::chrono::milliseconds limit) {
    const Clock::time_point start = Clock::now();
    TimedAnswer timed;
    TestConnection connection(port, "127.0.0.1");
    if (connection.connected() && connection.send(Request("GET", target))) {
        const std::optional<std::string> raw = connection.readUntilClosed(limit);
        if (raw)
            timed.answer = parseAnswer(*raw);
    }
    timed.took = Clock::now() - start;
    return timed;
}

enum class ServerKind { Service, Nginx };

class SlowClientsAgainst : public ::testing::TestWithParam<ServerKind> {};

std::string kindName(const ::testing::TestParamInfo<ServerKind>& info) {
    return info.param == ServerKind::Service ? "TamsoService" : "Nginx";
}

TEST_P(SlowClientsAgainst, LeaveHealthAndMoneyFlowAnsweringWithinASecond) {
    if (GetParam() == ServerKind::Nginx && NginxServer::binary().isEmpty())
        GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
    TestContent content;
    ASSERT_TRUE(content.ok);
    std::unique_ptr<TestServer> server;
    if (GetParam() == ServerKind::Service) {
        // tamso-service with its own default time-out. Its request log is not read here.
        auto service = std::make_unique<ServiceServer>(5000ms);
        service->process().setStandardErrorFile(QProcess::nullDevice());
        server = std::move(service);
    } else {
        server = std::make_unique<NginxServer>();
    }
    ASSERT_EQ(server->start(content.root), QString());

    SlowClients slow(server->port(), {"127.0.0.2", "127.0.0.3"}, 200);
    slow.start();
    std::this_thread::sleep_for(500ms); // let them take hold of what they can

    const std::string moneyFlow = "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0";
    const std::string moneyFlowBytes = content.bytes("moneyflow/gg0.xml").toStdString();
    Clock::duration slowest{};
    int asked = 0;
    int slowOpen = 0;
    for (const Clock::time_point end = Clock::now() + 3s; Clock::now() < end;) {
        for (const std::string& target : {std::string("/healthz"), moneyFlow}) {
            SCOPED_TRACE(target);
            const TimedAnswer timed = timedGet(server->port(), target, 1000ms);
            ++asked;
            ASSERT_TRUE(timed.answer) << "no answer within 1 s while slow clients were connected";
            EXPECT_EQ(timed.answer->status, 200);
            if (target == moneyFlow) {
                EXPECT_EQ(timed.answer->body, moneyFlowBytes);
            }
            slowest = std::max(slowest, timed.took);
        }
        slowOpen = std::max(slowOpen, slow.openNow());
        std::this_thread::sleep_for(100ms);
    }
    slow.stop();
    EXPECT_LT(slowest, 1s);
    EXPECT_GE(asked, 6);
    // The slow clients really held connections while the others were answered: at least as many
    // as the service lets two addresses hold.
    EXPECT_GE(slowOpen, 16);
}

INSTANTIATE_TEST_SUITE_P(Servers, SlowClientsAgainst,
                         ::testing::Values(ServerKind::Service, ServerKind::Nginx), kindName);

class ServiceConnections : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_content.ok); }
    TestContent m_content;
};

TEST_F(ServiceConnections, RefusesAClientAddressBeyondItsConnectionsButNotOthers) {
    ServiceServer server(5000ms, {QStringLiteral("--max-per-client"), QStringLiteral("2")});
    ASSERT_EQ(server.start(m_content.root), QString());
    std::vector<std::unique_ptr<TestConnection>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<TestConnection>(server.port(), "127.0.0.2"));
        ASSERT_TRUE(held.back()->send("GET /healthz HTTP/1.1\r\nHo"));
    }
    std::this_thread::sleep_for(200ms); // let the server take both up
    TestConnection third(server.port(), "127.0.0.2");
    ASSERT_TRUE(third.send(Request("GET", "/healthz")));
    const std::optional<std::string> refused = third.readUntilClosed(2s);
    ASSERT_TRUE(refused) << "the third connection of one address was held";
    const std::optional<HttpAnswer> refusal = parseAnswer(*refused);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 503);

    const TimedAnswer other = timedGet(server.port(), "/healthz", 1000ms);
    ASSERT_TRUE(other.answer);
    EXPECT_EQ(other.answer->status, 200);
    // The held two are still being waited for, not dropped.
    for (const auto& connection : held)
        EXPECT_FALSE(connection->closedByServer());
}

TEST_F(ServiceConnections, ClosesAnIdleKeptAliveConnectionSoon) {
    // A long request time-out: the idle wait between requests is shorter than it.
    ServiceServer server(5000ms);
    ASSERT_EQ(server.start(m_content.root), QString());
    TestConnection connection(server.port());
    ASSERT_TRUE(connection.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::optional<std::string> raw = connection.readSome(2s);
    ASSERT_TRUE(raw);
    const Clock::time_point answered = Clock::now();
    const std::optional<HttpAnswer> answer = parseAnswer(*raw);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header("keep-alive").find("timeout=1,"), 0u) << answer->header("keep-alive");
    EXPECT_TRUE(connection.readUntilClosed(4s).has_value());
    EXPECT_LT(Clock::now() - answered, 2500ms);
}

TEST_F(ServiceConnections, IdleConnectionsGiveWayToWaitingOnes) {
    // Kept-alive connections that may idle for ten seconds.
    ServiceServer server(5000ms, {QStringLiteral("--idle-ms"), QStringLiteral("10000")});
    ASSERT_EQ(server.start(m_content.root), QString());
    std::vector<std::unique_ptr<TestConnection>> idle;
    for (int i = 0; i < 2; ++i) {
        idle.push_back(std::make_unique<TestConnection>(server.port()));
        ASSERT_TRUE(idle.back()->send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_TRUE(idle.back()->readSome(2s).has_value());
    }
    const TimedAnswer waiting = timedGet(server.port(), "/healthz", 1000ms);
    ASSERT_TRUE(waiting.answer) << "an idle connection kept its thread from a waiting one";
    EXPECT_EQ(waiting.answer->status, 200);
}

} // namespace
