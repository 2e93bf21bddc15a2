#include "httpserver.h"

#include "accesslog.h"
#include "clientlimiter.h"
#include "errorpage.h"
#include "servicelog.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

namespace tamso::service {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

// What every connection shares with the server.
struct ServerState {
    HttpServer::Limits limits;
    HttpServer::Handler handler;
    ClientLimiter clients;
    std::atomic<std::size_t> connections{0};

    ServerState(HttpServer::Limits serverLimits, HttpServer::Handler requestHandler)
        : limits(serverLimits)
        , handler(std::move(requestHandler))
        , clients(serverLimits.maxPerClient) {}
};

// The longest a closing connection reads and drops what the client still sends, so that closing
// with unread bytes does not reset the connection before the client has read the answer.
constexpr std::chrono::milliseconds kLongestLinger{2000};

// One client connection: reads requests, sends answers, enforces the limits above. All its
// handlers run on its own strand.
class Connection final : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, std::string peer, ClientLimiter::Admission admission,
               ServerState& state)
        : m_socket(std::move(socket))
        , m_timer(m_socket.get_executor())
        , m_peer(std::move(peer))
        , m_admission(std::move(admission))
        , m_state(state) {
        ++m_state.connections;
    }
    ~Connection() { --m_state.connections; }

    // Starts reading requests; when refusal is set, only answers that status and closes.
    void start(int refusal) {
        asio::dispatch(m_socket.get_executor(), [self = shared_from_this(), refusal] {
            error_code ignored;
            self->m_socket.native_non_blocking(true, ignored);
            self->m_socket.set_option(tcp::no_delay(true), ignored);
            if (refusal != 0)
                self->refuse(refusal);
            else
                self->waitForRequest(self->m_state.limits.timeout);
        });
    }

private:
    enum class Phase { Waiting, Reading, Writing, Closing, Closed };
    using Expiry = void (Connection::*)();

    const HttpServer::Limits& limits() const { return m_state.limits; }

    void arm(std::chrono::milliseconds after, Expiry onExpiry) {
        const unsigned generation = ++m_timerGeneration;
        m_timer.expires_after(after);
        m_timer.async_wait([self = shared_from_this(), generation, onExpiry](error_code error) {
            if (!error && generation == self->m_timerGeneration && self->m_phase != Phase::Closed)
                ((*self).*onExpiry)();
        });
    }
    void disarm() {
        ++m_timerGeneration;
        m_timer.cancel();
    }

    // --- requests

    void waitForRequest(std::chrono::milliseconds wait) {
        m_phase = Phase::Waiting;
        m_method.clear();
        m_target.clear();
        m_version.clear();
        if (!m_in.empty()) { // the next request came with the last one
            beginRequest();
            takeHead();
            return;
        }
        arm(wait, &Connection::close); // nothing came: no request to answer or log
        readMore();
    }

    void beginRequest() {
        m_phase = Phase::Reading;
        arm(limits().timeout, &Connection::requestTimedOut);
    }

    void requestTimedOut() { refuse(408); }

    void readMore() {
        m_socket.async_read_some(asio::buffer(m_chunk),
                                 [self = shared_from_this()](error_code error, std::size_t count) {
                                     self->received(error, count);
                                 });
    }

    void received(error_code error, std::size_t count) {
        if (m_phase != Phase::Waiting && m_phase != Phase::Reading)
            return;
        if (error) {
            close(); // closed by the client, or reset
            return;
        }
        if (m_phase == Phase::Waiting)
            beginRequest();
        m_in.append(m_chunk.data(), count);
        takeHead();
    }

    void takeHead() {
        const std::size_t end = m_in.find("\r\n\r\n");
        if (end == std::string::npos) {
            const bool lineEnded = m_in.find("\r\n") != std::string::npos;
            if (!lineEnded && m_in.size() > kMaxRequestLineBytes)
                refuse(414);
            else if (m_in.size() >= limits().maxRequestBytes)
                refuse(400);
            else
                readMore();
            return;
        }
        const std::string bytes = m_in.substr(0, end + 4);
        m_in.erase(0, end + 4);
        RequestHeadReading reading = readRequestHead(bytes);
        if (!reading.head) {
            refuse(reading.refusal);
            return;
        }
        serve(*reading.head);
    }

    void serve(const RequestHead& request) {
        m_method = request.method;
        m_target = request.target;
        m_version = request.version;
        ++m_served;
        bool close = !request.keepAlive || m_served >= limits().requestsPerConnection;
        HttpReply reply;
        if (request.method != "GET" && request.method != "HEAD") {
            reply.status = 405;
            reply.headers.emplace_back("Allow", "GET, HEAD");
            close = true;
        } else {
            // A body is never read: what follows cannot be trusted to start a request.
            close = close || request.announcesBody;
            try {
                reply = m_state.handler(request);
            } catch (const std::exception& error) {
                reply = failed(error.what());
            } catch (...) {
                reply = failed("an unknown exception");
            }
        }
        answer(std::move(reply), request.method == "HEAD", close);
    }

    HttpReply failed(const std::string& reason) const {
        // The target, and a message that may quote it, come from the client: escaped as in the
        // request log, so that they cannot forge log lines.
        qCWarning(lcService).noquote()
            << "answering" << QString::fromStdString(escapeLogText(m_target)) << "to"
            << QString::fromStdString(escapeLogText(m_peer.empty() ? "-" : m_peer))
            << "failed:" << QString::fromStdString(escapeLogText(reason));
        HttpReply reply;
        reply.status = 500;
        return reply;
    }

    // A request that could not be read whole: answered, logged without a request line, closed.
    void refuse(int status) {
        m_method.clear();
        m_target.clear();
        m_version.clear();
        m_in.clear();
        HttpReply reply;
        reply.status = status;
        answer(std::move(reply), false, true);
    }

    // --- answers

    void answer(HttpReply reply, bool head, bool close) {
        if (reply.status >= 400 && reply.body.empty() && !reply.file) {
            reply.body = errorPage(reply.status);
            reply.headers.emplace_back("Content-Type", std::string(kHtmlContentType));
        }
        m_status = reply.status;
        m_closeAfter = close;
        m_sendsBody = !head && reply.status != 304;
        m_bodySize = reply.bodySize();
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + ' ' +
                          std::string(reasonPhrase(reply.status)) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        if (reply.status != 304)
            out += "Content-Length: " + std::to_string(m_bodySize) + "\r\n";
        if (close) {
            out += "Connection: close\r\n";
        } else {
            const auto idleSeconds =
                std::chrono::ceil<std::chrono::seconds>(limits().idleTimeout).count();
            out += "Keep-Alive: timeout=" + std::to_string(idleSeconds) +
                   ", max=" + std::to_string(limits().requestsPerConnection - m_served) + "\r\n";
        }
        out += "\r\n";
        m_headBytes = out.size();
        if (m_sendsBody && !reply.file)
            out += reply.body;
        m_out = std::move(out);
        m_outSent = 0;
        m_file = m_sendsBody ? std::move(reply.file) : nullptr;
        m_fileSent = 0;
        m_answerWritten = 0;
        m_answerStarted = Clock::now();
        const auto transfer = std::chrono::ceil<std::chrono::milliseconds>(
            std::chrono::duration<double>(static_cast<double>(m_out.size() + m_bodySize) /
                                          static_cast<double>(std::max<std::size_t>(
                                              limits().slowestAnswerBytesPerSecond, 1))));
        m_answerDeadline = m_answerStarted + limits().timeout + transfer;
        m_phase = Phase::Writing;
        arm(limits().timeout, &Connection::checkProgress);
        send();
    }

    void send() {
        const int socket = m_socket.native_handle();
        for (;;) {
            ssize_t sent = 0;
            if (m_outSent < m_out.size()) {
                const int more = m_file ? MSG_MORE : 0;
                sent = ::send(socket, m_out.data() + m_outSent, m_out.size() - m_outSent,
                              MSG_NOSIGNAL | more);
                if (sent > 0)
                    m_outSent += static_cast<std::size_t>(sent);
            } else if (m_file && m_fileSent < m_file->size()) {
                auto offset = static_cast<off_t>(m_fileSent);
                const std::uint64_t left = m_file->size() - m_fileSent;
                sent = ::sendfile(socket, m_file->descriptor(), &offset,
                                  static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 20)));
                if (sent == 0) {
                    // The file is shorter than when it was opened: it was written over in place.
                    qCWarning(lcService) << "a served file shrank while it was sent";
                    finishAnswer(false);
                    return;
                }
                if (sent > 0)
                    m_fileSent += static_cast<std::uint64_t>(sent);
            } else {
                finishAnswer(true);
                return;
            }
            if (sent > 0) {
                m_answerWritten += static_cast<std::uint64_t>(sent);
                continue;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                finishAnswer(false); // the client went away
                return;
            }
            m_socket.async_wait(tcp::socket::wait_write,
                                [self = shared_from_this()](error_code error) {
                                    if (self->m_phase != Phase::Writing)
                                        return;
                                    if (error)
                                        self->finishAnswer(false);
                                    else
                                        self->send();
                                });
            return;
        }
    }

    // The bytes of this answer the client has acknowledged: written, less what still waits in the
    // socket's send queue.
    std::uint64_t acknowledged() {
        int queued = 0;
        if (::ioctl(m_socket.native_handle(), SIOCOUTQ, &queued) != 0 || queued < 0)
            queued = 0;
        const auto waiting = static_cast<std::uint64_t>(queued);
        return m_answerWritten > waiting ? m_answerWritten - waiting : 0;
    }

    // Once per time-out while an answer is sent: after a grace of one time-out, the client must
    // have taken the answer at least at the slowest speed accepted, counted in the bytes it
    // acknowledged (a receiver announces room in its buffer in steps of up to megabytes, so
    // progress is judged on average, not from one check to the next), and all of it by the
    // answer's deadline.
    void checkProgress() {
        const Clock::time_point now = Clock::now();
        const double late =
            std::chrono::duration<double>(now - m_answerStarted - limits().timeout).count();
        const double owed = late * static_cast<double>(limits().slowestAnswerBytesPerSecond);
        if (now >= m_answerDeadline || static_cast<double>(acknowledged()) < owed) {
            error_code ignored;
            m_socket.cancel(ignored);
            finishAnswer(false);
            return;
        }
        arm(limits().timeout, &Connection::checkProgress);
    }

    void finishAnswer(bool complete) {
        disarm();
        AccessRecord record;
        record.remoteAddress = m_peer;
        record.method = m_method;
        record.target = m_target;
        record.version = m_version;
        record.status = m_status;
        if (m_sendsBody) {
            // Cut short: only what reached the client counts, as nginx counts it.
            const std::uint64_t reached = complete ? m_answerWritten : acknowledged();
            const std::uint64_t body = reached > m_headBytes ? reached - m_headBytes : 0;
            record.bodyBytes = static_cast<std::size_t>(std::min(body, m_bodySize));
        }
        record.time = std::time(nullptr);
        writeAccessLogLine(formatAccessLogLine(record));
        m_file.reset();
        m_out.clear();
        m_out.shrink_to_fit();
        if (!complete)
            close();
        else if (m_closeAfter)
            closeGracefully();
        else
            waitForRequest(limits().idleTimeout);
    }

    // --- closing

    void closeGracefully() {
        m_phase = Phase::Closing;
        m_in.clear();
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        arm(std::min(limits().timeout, kLongestLinger), &Connection::close);
        drain();
    }

    void drain() {
        m_socket.async_read_some(asio::buffer(m_chunk),
                                 [self = shared_from_this()](error_code error, std::size_t) {
                                     if (self->m_phase != Phase::Closing)
                                         return;
                                     if (error)
                                         self->close();
                                     else
                                         self->drain();
                                 });
    }

    void close() {
        if (m_phase == Phase::Closed)
            return;
        m_phase = Phase::Closed;
        disarm();
        error_code ignored;
        m_socket.close(ignored);
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer;
    unsigned m_timerGeneration = 0;
    std::string m_peer;
    ClientLimiter::Admission m_admission;
    ServerState& m_state;
    Phase m_phase = Phase::Waiting;

    std::array<char, 4096> m_chunk{};
    std::string m_in; // received, not yet taken as a request
    std::size_t m_served = 0;

    // The request being answered, as the log shows it (empty when it could not be read).
    std::string m_method;
    std::string m_target;
    std::string m_version;

    // The answer being sent: its head (and a small body) from m_out, a file's body from m_file.
    int m_status = 0;
    bool m_closeAfter = false;
    bool m_sendsBody = false;
    std::uint64_t m_bodySize = 0;
    std::size_t m_headBytes = 0;
    std::string m_out;
    std::size_t m_outSent = 0;
    std::shared_ptr<const OpenFile> m_file;
    std::uint64_t m_fileSent = 0;
    std::uint64_t m_answerWritten = 0;
    Clock::time_point m_answerStarted;
    Clock::time_point m_answerDeadline;
};

} // namespace

class HttpServer::Impl {
public:
    Impl(Limits limits, Handler handler)
        : m_state(limits, std::move(handler)) {}

    int bindAndListen(const std::string& host, int port) {
        error_code error;
        tcp::resolver resolver(m_io);
        const auto endpoints =
            resolver.resolve(host, std::to_string(port),
                             tcp::resolver::passive | tcp::resolver::numeric_service, error);
        if (error)
            return -1;
        for (const auto& entry : endpoints) {
            tcp::acceptor acceptor(m_acceptorStrand);
            acceptor.open(entry.endpoint().protocol(), error);
            // SO_REUSEADDR only allows a restart over closing connections; a second server on
            // the same port still fails.
            if (!error)
                acceptor.set_option(tcp::acceptor::reuse_address(true), error);
            if (!error)
                acceptor.bind(entry.endpoint(), error);
            // As deep as nginx queues new connections: a burst of clients is not dropped.
            if (!error)
                acceptor.listen(511, error);
            if (error)
                continue;
            const int bound = acceptor.local_endpoint(error).port();
            if (error)
                continue;
            m_acceptor.emplace(std::move(acceptor));
            return bound;
        }
        return -1;
    }

    void run(std::size_t threads) {
        if (!m_acceptor)
            return;
        asio::dispatch(m_acceptorStrand, [this] { accept(); });
        std::vector<std::thread> others;
        for (std::size_t i = 1; i < threads; ++i)
            others.emplace_back([this] { m_io.run(); });
        m_io.run();
        for (std::thread& thread : others)
            thread.join();
    }

    void stop() { m_io.stop(); }

private:
    void accept() {
        m_acceptor->async_accept(
            asio::make_strand(m_io), [this](error_code error, tcp::socket socket) {
                if (error == asio::error::operation_aborted)
                    return;
                if (error) {
                    // Out of descriptors, typically: wait a little instead of spinning.
                    if (!m_warnedAccept)
                        qCWarning(lcService).noquote() << "cannot accept connections:"
                                                       << QString::fromStdString(error.message());
                    m_warnedAccept = true;
                    m_retry.expires_after(std::chrono::milliseconds(100));
                    m_retry.async_wait([this](error_code waited) {
                        if (!waited)
                            accept();
                    });
                    return;
                }
                m_warnedAccept = false;
                admit(std::move(socket));
                accept();
            });
    }

    void admit(tcp::socket socket) {
        error_code error;
        const tcp::endpoint peer = socket.remote_endpoint(error);
        const std::string address = error ? std::string() : peer.address().to_string();
        if (m_state.connections >= m_state.limits.maxConnections) {
            refuseAtOnce(socket, address);
            return;
        }
        ClientLimiter::Admission admission = m_state.clients.admit(address);
        const int refusal = admission ? 0 : 503;
        std::make_shared<Connection>(std::move(socket), address, std::move(admission), m_state)
            ->start(refusal);
    }

    // Past the most connections: nothing is kept for this one, not even a wait for its request.
    static void refuseAtOnce(tcp::socket& socket, const std::string& address) {
        const std::string answer = closingErrorResponse(503);
        if (::send(socket.native_handle(), answer.data(), answer.size(),
                   MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
            qCWarning(lcService) << "could not send 503 to a client beyond the most connections";
        AccessRecord record;
        record.remoteAddress = address;
        record.status = 503;
        record.bodyBytes = errorPage(503).size();
        record.time = std::time(nullptr);
        writeAccessLogLine(formatAccessLogLine(record));
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    ServerState m_state; // outlives the io_context, whose handlers hold connections
    asio::io_context m_io;
    asio::strand<asio::io_context::executor_type> m_acceptorStrand{m_io.get_executor()};
    std::optional<tcp::acceptor> m_acceptor;
    asio::steady_timer m_retry{m_acceptorStrand};
    bool m_warnedAccept = false;
};

HttpServer::HttpServer(Limits limits, Handler handler)
    : m_impl(std::make_unique<Impl>(limits, std::move(handler))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bindAndListen(const std::string& host, int port) {
    return m_impl->bindAndListen(host, port);
}

void HttpServer::run(std::size_t threads) {
    m_impl->run(std::max<std::size_t>(threads, 1));
}

void HttpServer::stop() {
    m_impl->stop();
}

} // namespace tamso::service
