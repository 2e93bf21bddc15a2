#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Talks HTTP to a test server on 127.0.0.1 through a plain socket, so that tests can send exactly
// the bytes they mean (malformed, half, oversized requests). Every wait is bounded.
class TestConnection {
public:
    using Clock = std::chrono::steady_clock;

    // source: the loopback address to connect from ("127.0.0.2"), so that a test can act as
    // several clients; the system picks one when it is empty. receiveBuffer, when above 0, is the
    // socket's receive buffer, set before connecting so that even the first window is that small.
    explicit TestConnection(int port, const std::string& source = std::string(),
                            int receiveBuffer = 0) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        const bool bound = source.empty() ||
                           (::inet_pton(AF_INET, source.c_str(), &from.sin_addr) == 1 &&
                            ::bind(m_socket, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0);
        m_connected =
            m_socket >= 0 && bound &&
            ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TestConnection() {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    TestConnection(const TestConnection&) = delete;
    TestConnection& operator=(const TestConnection&) = delete;

    bool connected() const { return m_connected; }
    int socket() const { return m_socket; }

    // False when the bytes could not all be sent (the server may already have closed).
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Everything the server sends until it closes the connection, or until timeout; nothing when
    // the time ran out first.
    std::optional<std::string> readUntilClosed(std::chrono::milliseconds timeout) {
        std::string received;
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd descriptor{m_socket, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[16384];
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (count <= 0)
                return received; // closed (or reset) by the server
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }

    // What the server sends next, as soon as anything arrives; nothing when the connection was
    // closed or nothing came within timeout.
    std::optional<std::string> readSome(std::chrono::milliseconds timeout) {
        pollfd descriptor{m_socket, POLLIN, 0};
        if (::poll(&descriptor, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        char buffer[16384];
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return std::nullopt;
        return std::string(buffer, static_cast<std::size_t>(count));
    }

    // Whether the server has closed the connection, possibly after sending something; checked
    // without waiting.
    bool closedByServer() {
        for (;;) {
            pollfd descriptor{m_socket, POLLIN, 0};
            if (::poll(&descriptor, 1, 0) <= 0)
                return false;
            char buffer[4096];
            const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (count <= 0)
                return true;
        }
    }

private:
    int m_socket = -1;
    bool m_connected = false;
};

// A port on 127.0.0.1 that was free when asked (0 if none could be had).
inline int freeLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (probe >= 0)
        ::close(probe);
    return port;
}

// An HTTP answer taken apart. Header names are lower case.
struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;

    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// Nothing when raw does not start with a complete status line and header block.
inline std::optional<HttpAnswer> parseAnswer(const std::string& raw) {
    const std::size_t end = raw.find("\r\n\r\n");
    if (!raw.starts_with("HTTP/1.") || end == std::string::npos || raw.size() < 12)
        return std::nullopt;
    HttpAnswer answer;
    answer.status = std::atoi(raw.substr(9, 3).c_str());
    std::size_t line = raw.find("\r\n") + 2;
    while (line < end) {
        const std::size_t next = raw.find("\r\n", line);
        const std::string field = raw.substr(line, next - line);
        const std::size_t colon = field.find(':');
        if (colon != std::string::npos) {
            std::string name = field.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            std::size_t value = colon + 1;
            while (value < field.size() && field[value] == ' ')
                ++value;
            answer.headers[name] = field.substr(value);
        }
        line = next + 2;
    }
    answer.body = raw.substr(end + 4);
    return answer;
}

// Sends one request on a new connection (the request should ask the server to close it) and
// returns the answer; nothing when no complete answer came within ten seconds.
inline std::optional<HttpAnswer> Exchange(int port, const std::string& request) {
    TestConnection connection(port);
    if (!connection.connected() || !connection.send(request))
        return std::nullopt;
    const std::optional<std::string> raw = connection.readUntilClosed(std::chrono::seconds(10));
    return raw ? parseAnswer(*raw) : std::nullopt;
}

// "GET target HTTP/1.1" with Host and "Connection: close", plus extra header lines (each ending
// in \r\n).
inline std::string Request(const std::string& method, const std::string& target,
                           const std::string& extraHeaders = std::string()) {
    return method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           extraHeaders + "\r\n";
}
