/*
 * Implements httplib's Stream over one socket with its own 16 KiB read buffer. Reads go through
 * fill, which keeps what a single recv returns. Waits go through waitUntil, which polls in slices
 * of at most 100 ms so the stopping callback and giveWay are asked again and again. beginRequest
 * resets the per-request byte count and deadlines, and expectAnswerBytes can only push the answer
 * deadline later. Sends and receives use MSG_DONTWAIT, so the thread blocks only inside poll.
 */
#include "connectionstream.h"

#include "servicelog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tamso::service {

namespace {

using std::chrono::milliseconds;

// The longest single wait: how late a stopping server notices a waiting connection.
constexpr milliseconds kSlice{100};

// For a family other than IPv4 or IPv6, text stays zeroed, so ip becomes empty and port keeps its
// old value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}

// The peer's address and port; left as they are when the socket has no peer.
void peerEndpoint(socket_t socket, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

} // namespace

ConnectionStream::ConnectionStream(socket_t socket, Limits limits, std::function<bool()> stopping)
    : m_socket(socket)
    , m_limits(limits)
    , m_stopping(std::move(stopping))
    , m_deadline(Clock::now() + limits.readTimeout)
    , m_answerDeadline(m_deadline + limits.writeTimeout) {
    // Answers are written in one piece; waiting for more would only delay them.
    const int on = 1;
    // A failure is only logged; the connection is served anyway.
    if (::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        qCWarning(lcService) << "cannot set TCP_NODELAY on a connection; answers may be delayed";
}

std::string ConnectionStream::peerAddress(socket_t socket) {
    std::string ip;
    int port = 0;
    peerEndpoint(socket, ip, port);
    return ip;
}

bool ConnectionStream::waitUntil(short events, Clock::time_point deadline,
                                 const std::function<bool()>& giveWay) const {
    for (;;) {
        if (m_stopping() || (giveWay && giveWay()))
            return false;
        // Rounding up keeps a remaining 0.4 ms from becoming zero and ending the wait early.
        const milliseconds left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
        if (left <= milliseconds::zero())
            return false;
        pollfd descriptor{m_socket, events, 0};
        // With 5000 ms left, poll returns after at most 100 ms and the loop asks m_stopping again.
        const int ready = ::poll(&descriptor, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (ready > 0)
            return true;
        // A timed-out slice (0) or an EINTR loops back to recheck stopping and the deadline.
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ConnectionStream::waitForRequest(milliseconds idle, const std::function<bool()>& giveWay) {
    // Bytes left in the buffer after a pipelined request mean the next request has already
    // arrived.
    if (m_begin < m_end)
        return true;
    // A request already waiting is served even when the thread is wanted elsewhere.
    pollfd descriptor{m_socket, POLLIN, 0};
    // The zero-timeout poll lets data already waiting bypass giveWay and stopping. fill then gets
    // a deadline of now, so it succeeds only through its own immediate poll.
    return (::poll(&descriptor, 1, 0) > 0 || waitUntil(POLLIN, Clock::now() + idle, giveWay)) &&
           fill(Clock::now());
}

void ConnectionStream::beginRequest() {
    m_consumed = 0;
    m_deadline = Clock::now() + m_limits.readTimeout;
    // Until the answer's size is known (error answers are small): the write time-out.
    m_answerDeadline = m_deadline + m_limits.writeTimeout;
    m_tooLarge = false;
    m_timedOut = false;
}

void ConnectionStream::expectAnswerBytes(std::size_t bytes) {
    // Example: 40960 bytes at 4096 B/s is 10 s of transfer, so the deadline becomes now +
    // writeTimeout + 10 s. A rate of zero is treated as 1 B/s.
    const auto transfer = std::chrono::ceil<milliseconds>(std::chrono::duration<double>(
        static_cast<double>(bytes) /
        static_cast<double>(std::max<std::size_t>(m_limits.slowestAnswerBytesPerSecond, 1))));
    // Taking the max means a later, smaller answer never shortens the deadline.
    m_answerDeadline = std::max(m_answerDeadline, Clock::now() + m_limits.writeTimeout + transfer);
}

bool ConnectionStream::fill(Clock::time_point deadline) {
    for (;;) {
        // Data already waiting is read even when the deadline has passed.
        pollfd descriptor{m_socket, POLLIN, 0};
        // Any failed wait is recorded as a time-out, including one ended by stopping or by a poll
        // error.
        if (::poll(&descriptor, 1, 0) <= 0 && !waitUntil(POLLIN, deadline)) {
            m_timedOut = true;
            return false;
        }
        const ssize_t received = ::recv(m_socket, m_buffer.data(), m_buffer.size(), MSG_DONTWAIT);
        if (received > 0) {
            // fill is called only when the buffer is empty, so restarting at 0 discards nothing.
            m_begin = 0;
            m_end = static_cast<std::size_t>(received);
            return true;
        }
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // A received value of 0 is the client's orderly close.
        return false; // closed by the client, or a socket error
    }
}

bool ConnectionStream::is_readable() const {
    return m_begin < m_end || waitUntil(POLLIN, m_deadline);
}

bool ConnectionStream::is_writable() const {
    // Each wait gets at most writeTimeout and never runs past the answer deadline.
    return waitUntil(POLLOUT, std::min(Clock::now() + m_limits.writeTimeout, m_answerDeadline));
}

ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
    // The min below stops consumption exactly at maxRequestBytes, so the read after that fails
    // here and marks the request too large.
    if (m_consumed >= m_limits.maxRequestBytes) {
        m_tooLarge = true;
        return -1;
    }
    if (m_begin == m_end && !fill(m_deadline))
        return m_timedOut ? -1 : 0;
    const std::size_t count =
        std::min({size, m_end - m_begin, m_limits.maxRequestBytes - m_consumed});
    std::memcpy(ptr, m_buffer.data() + m_begin, count);
    m_begin += count;
    m_consumed += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, std::size_t size) {
    // Each write must progress within the write time-out, and all of them end by the deadline.
    const Clock::time_point deadline =
        std::min(Clock::now() + m_limits.writeTimeout, m_answerDeadline);
    for (;;) {
        const ssize_t sent = ::send(m_socket, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
            return sent;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        // EINTR retries at once, while EAGAIN waits for writability. Both share the deadline
        // computed once per call.
        if (errno != EINTR && !waitUntil(POLLOUT, deadline))
            return -1;
    }
}

bool ConnectionStream::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = write(data, size);
        // A zero-byte send counts as failure, so the loop cannot spin without progress.
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    peerEndpoint(m_socket, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

} // namespace tamso::service
