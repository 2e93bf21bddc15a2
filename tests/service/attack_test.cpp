// Many slow, silent and idle clients from many loopback addresses against tamso-service and
// against nginx with deploy/nginx.conf, one after the other in the same run: throughout, the
// health check and the money-flow document answer a client on 127.0.0.1 within a second, and
// the service's resident memory stays small. Bounded: a few thousand connections, under a
// minute for both servers.
#include "httpexchange.h"
#include "testcontent.h"
#include "testservers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr long kMaxResidentKiB = 64 * 1024;

// The resident memory in KiB of a process and all its children (nginx's workers), or 0.
long residentKiBWithChildren(qint64 pid) {
    long total = 0;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:"))
            total += std::stol(line.substr(6));
    }
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    for (qint64 child; children >> child;)
        total += residentKiBWithChildren(child);
    return total;
}

// Room for every socket of the attack on both ends.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Clients from many loopback addresses, each holding its connections as long as the server lets
// it and connecting again soon after it is closed on. All on one thread, around one poll().
class Attack {
public:
    enum class Kind {
        SlowHeaders,   // a request line, then one header line a second, never the end
        Silent,        // connects and sends nothing
        IdleKeptAlive, // one request, reads the answer, then idles on the open connection
    };

    Attack(int port, Kind kind, std::vector<std::string> sources, int perSource)
        : m_port(port)
        , m_kind(kind)
        , m_sources(std::move(sources))
        , m_clients(m_sources.size() * static_cast<std::size_t>(perSource)) {}
    ~Attack() { stop(); }

    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int openNow() const { return m_open; }
    int mostOpen() const { return m_mostOpen; }
    std::size_t planned() const { return m_clients.size(); }

private:
    struct Client {
        int socket = -1;
        std::string pending; // to send once the socket takes it
        Clock::time_point retryAt;
    };

    void connect(std::size_t index, Client& client) {
        client.socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, m_sources[index % m_sources.size()].c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bound =
            client.socket >= 0 &&
            ::bind(client.socket, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
        const bool started =
            bound && (::connect(client.socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 ||
                      errno == EINPROGRESS);
        if (!started) {
            drop(client);
            return;
        }
        if (m_kind == Kind::SlowHeaders)
            client.pending = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
        else if (m_kind == Kind::IdleKeptAlive)
            client.pending = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    static void drop(Client& client) {
        if (client.socket >= 0)
            ::close(client.socket);
        client.socket = -1;
        client.pending.clear();
        client.retryAt = Clock::now() + 50ms;
    }

    void run() {
        Clock::time_point nextLine = Clock::now() + 1s;
        std::vector<pollfd> descriptors;
        std::vector<std::size_t> owners;
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            const bool sendLine = m_kind == Kind::SlowHeaders && now >= nextLine;
            if (sendLine)
                nextLine = now + 1s;
            descriptors.clear();
            owners.clear();
            for (std::size_t i = 0; i < m_clients.size() && !m_stopping; ++i) {
                Client& client = m_clients[i];
                if (client.socket < 0 && Clock::now() >= client.retryAt)
                    connect(i, client);
                if (client.socket < 0)
                    continue;
                if (sendLine)
                    client.pending += "X-Slow: a\r\n";
                const short events = client.pending.empty() ? POLLIN : POLLIN | POLLOUT;
                descriptors.push_back({client.socket, events, 0});
                owners.push_back(i);
            }
            m_open = static_cast<int>(descriptors.size());
            m_mostOpen = std::max(m_mostOpen.load(), m_open.load());
            if (::poll(descriptors.data(), descriptors.size(), 50) <= 0)
                continue;
            for (std::size_t d = 0; d < descriptors.size(); ++d) {
                if (descriptors[d].revents == 0)
                    continue;
                Client& client = m_clients[owners[d]];
                if ((descriptors[d].revents & POLLOUT) && !client.pending.empty()) {
                    const ssize_t sent = ::send(client.socket, client.pending.data(),
                                                client.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (sent > 0)
                        client.pending.erase(0, static_cast<std::size_t>(sent));
                }
                if (!(descriptors[d].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                const ssize_t count = ::recv(client.socket, buffer, sizeof buffer, MSG_DONTWAIT);
                if (count == 0 || (count < 0 && errno != EAGAIN))
                    drop(client); // closed by the server; come back soon
            }
        }
        for (Client& client : m_clients) {
            if (client.socket >= 0)
                ::close(client.socket);
        }
    }

    int m_port;
    Kind m_kind;
    std::vector<std::string> m_sources;
    std::vector<Client> m_clients;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_open{0};
    std::atomic<int> m_mostOpen{0};
    std::thread m_thread;
};

// count loopback addresses 127.<second>.x.y, none of them 127.0.0.1.
std::vector<std::string> loopbackAddresses(int second, int count) {
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back("127." + std::to_string(second) + '.' + std::to_string(1 + i / 200) +
                            '.' + std::to_string(1 + i % 200));
    return addresses;
}

// One request from 127.0.0.1 on a new connection; the status if the whole answer came within
// the limit, else 0.
int probe(int port, const std::string& target, std::chrono::milliseconds limit,
          const std::string& expectedBody) {
    TestConnection connection(port, "127.0.0.1");
    if (!connection.connected() || !connection.send(Request("GET", target)))
        return 0;
    const std::optional<std::string> raw = connection.readUntilClosed(limit);
    const std::optional<HttpAnswer> answer = raw ? parseAnswer(*raw) : std::nullopt;
    if (!answer || answer->body != expectedBody)
        return 0;
    return answer->status;
}

enum class ServerKind { Service, Nginx };

std::string kindName(const ::testing::TestParamInfo<ServerKind>& info) {
    return info.param == ServerKind::Service ? "TamsoService" : "Nginx";
}

class AttackAgainst : public ::testing::TestWithParam<ServerKind> {};

TEST_P(AttackAgainst, LeavesHealthAndMoneyFlowAnsweringWithinASecond) {
    if (GetParam() == ServerKind::Nginx && NginxServer::binary().isEmpty())
        GTEST_SKIP() << "nginx is not installed (scripts/install-deps.sh installs it)";
    raiseDescriptorLimit();
    TestContent content;
    ASSERT_TRUE(content.ok);
    std::unique_ptr<TestServer> server;
    if (GetParam() == ServerKind::Service) {
        // The service's own default time-outs. Its request log is not read here.
        auto service = std::make_unique<ServiceServer>(5000ms);
        service->process().setStandardErrorFile(QProcess::nullDevice());
        server = std::move(service);
    } else {
        server = std::make_unique<NginxServer>();
    }
    ASSERT_EQ(server->start(content.root), QString());

    const std::string moneyFlow = "/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=0";
    const std::string moneyFlowBytes = content.bytes("moneyflow/gg0.xml").toStdString();
    struct Phase {
        const char* name;
        Attack::Kind kind;
        std::vector<std::string> sources;
        int perSource;
    };
    const std::vector<Phase> phases = {
        {"slow headers, 60 addresses x 8", Attack::Kind::SlowHeaders, loopbackAddresses(1, 60), 8},
        {"silent, 60 addresses x 8", Attack::Kind::Silent, loopbackAddresses(2, 60), 8},
        {"idle kept alive, 250 addresses x 8", Attack::Kind::IdleKeptAlive,
         loopbackAddresses(3, 250), 8},
    };
    long largestResident = 0;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        Attack attack(server->port(), phase.kind, phase.sources, phase.perSource);
        attack.start();
        std::this_thread::sleep_for(1500ms); // let it take hold of what it can
        int probes = 0;
        int answered = 0;
        for (const Clock::time_point end = Clock::now() + 4s; Clock::now() < end;) {
            for (const std::string& target : {std::string("/healthz"), moneyFlow}) {
                const Clock::time_point start = Clock::now();
                const int status = probe(server->port(), target, 1000ms,
                                         target == moneyFlow ? moneyFlowBytes : "ok\n");
                ++probes;
                answered += status == 200 && Clock::now() - start < 1s ? 1 : 0;
            }
            largestResident =
                std::max(largestResident, residentKiBWithChildren(server->processId()));
            std::this_thread::sleep_for(100ms);
        }
        attack.stop();
        std::cout << server->name().toStdString() << ", " << phase.name << ": " << answered
                  << " of " << probes << " probes answered within 1 s; at most "
                  << attack.mostOpen() << " of " << attack.planned()
                  << " attacking connections open\n";
        EXPECT_EQ(answered, probes);
        EXPECT_GE(probes, 8);
        // The attack really held connections while the probes were answered.
        EXPECT_GE(attack.mostOpen(), static_cast<int>(attack.planned() / 2));
    }
    std::cout << server->name().toStdString() << ": largest resident memory "
              << largestResident / 1024 << " MiB\n";
    if (GetParam() == ServerKind::Service) {
        EXPECT_LT(largestResident, kMaxResidentKiB);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, AttackAgainst,
                         ::testing::Values(ServerKind::Service, ServerKind::Nginx), kindName);

} // namespace
