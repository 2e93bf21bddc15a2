#pragma once

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace tamso::service {

// The stream of one client connection, as cpp-httplib reads requests from it and writes answers
// to it, with limits the library's own socket stream lacks: each request must arrive whole
// within the read time-out (a client that trickles bytes cannot hold a thread longer), its answer
// must be taken within an overall deadline (a client that reads a byte now and then cannot
// either), the bytes one request may consume are bounded (an endless request line or header block
// is cut off instead of growing in memory), and every wait ends soon after the server begins to
// stop.
class ConnectionStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        std::chrono::milliseconds readTimeout{5000};
        std::chrono::milliseconds writeTimeout{5000};
        std::size_t maxRequestBytes = 32 * 1024;
        // An answer must be taken within the write time-out plus its size at this rate; it is
        // the slowest transfer the client itself accepts.
        std::size_t slowestAnswerBytesPerSecond = 4 * 1024;
    };

    // stopping tells whether the server is stopping; it is asked while the stream waits.
    ConnectionStream(socket_t socket, Limits limits, std::function<bool()> stopping);

    // The client's address as text; empty when it cannot be read.
    static std::string peerAddress(socket_t socket);

    // Waits up to idle for the first byte of the next request. False when the client closed the
    // connection or sent nothing in time, when the server is stopping, or when giveWay (asked
    // while waiting, if given) says the thread is wanted elsewhere.
    bool waitForRequest(std::chrono::milliseconds idle,
                        const std::function<bool()>& giveWay = nullptr);
    // Starts the time limit and byte budget of one request.
    void beginRequest();
    // The size of the answer about to be written; sets the deadline for taking it.
    void expectAnswerBytes(std::size_t bytes);

    // Why the last read failed, if it did.
    bool requestTooLarge() const { return m_tooLarge; }
    bool requestTimedOut() const { return m_timedOut; }

    // Sends bytes within the write time-out; false when they could not all be sent.
    bool writeAll(const char* data, std::size_t size);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_socket; }

private:
    // Waits for events on the socket until deadline; false when the deadline passed first, the
    // server is stopping or poll failed.
    bool waitUntil(short events, Clock::time_point deadline,
                   const std::function<bool()>& giveWay = nullptr) const;
    // Reads what the socket holds into the buffer, waiting until deadline. False at the end of
    // the stream, on an error, or when the wait failed (then requestTimedOut()).
    bool fill(Clock::time_point deadline);

    socket_t m_socket;
    Limits m_limits;
    std::function<bool()> m_stopping;
    std::array<char, 16 * 1024> m_buffer{};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_consumed = 0;
    Clock::time_point m_deadline;       // for the request to arrive whole
    Clock::time_point m_answerDeadline; // for its answer to be taken
    bool m_tooLarge = false;
    bool m_timedOut = false;
};

} // namespace tamso::service
