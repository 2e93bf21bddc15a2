#include "boundedserver.h"

#include "accesslog.h"
#include "boundedtaskqueue.h"
#include "errorpage.h"
#include "servicelog.h"

#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <exception>

namespace tamso::service {

namespace {

// Set while a request is answered when its connection must close afterwards: a request whose
// body was left unread would otherwise be taken for the next request.
thread_local bool t_closeAfterAnswer = false;
// The connection the thread serves and its client's address, which the library leaves out of the
// requests it rejects.
thread_local ConnectionStream* t_stream = nullptr;
thread_local std::string t_peerAddress;

bool hasBody(const httplib::Request& request) {
    return request.has_header("Transfer-Encoding") ||
           (request.has_header("Content-Length") &&
            request.get_header_value("Content-Length") != "0");
}

std::optional<std::size_t> sentBodyBytes(const httplib::Request& request,
                                         const httplib::Response& response) {
    if (request.method == "HEAD" || response.status == 304)
        return std::nullopt;
    return response.body.empty() ? response.content_length_ : response.body.size();
}

void logAnswer(const httplib::Request& request, const httplib::Response& response) {
    AccessRecord record;
    record.remoteAddress = request.remote_addr.empty() ? t_peerAddress : request.remote_addr;
    record.method = request.method;
    record.target = request.target;
    record.version = request.version;
    record.status = response.status;
    record.bodyBytes = sentBodyBytes(request, response);
    record.time = std::time(nullptr);
    writeAccessLogLine(formatAccessLogLine(record));
}

void logUnreadable(const std::string& remoteAddress, int status, std::size_t bytes) {
    AccessRecord record;
    record.remoteAddress = remoteAddress;
    record.status = status;
    record.bodyBytes = bytes;
    record.time = std::time(nullptr);
    writeAccessLogLine(formatAccessLogLine(record));
}

} // namespace

BoundedServer::BoundedServer(Limits limits, RequestHandler handler)
    : m_limits(limits)
    , m_handler(std::move(handler))
    , m_clients(limits.maxPerClient) {
    new_task_queue = [this] {
        auto* queue = new BoundedTaskQueue(m_limits.threads, m_limits.maxWaiting);
        m_queue = queue;
        return queue;
    };
    set_read_timeout(limits.timeout);
    set_write_timeout(limits.timeout);
    set_keep_alive_max_count(limits.requestsPerConnection);
    // Announced in the Keep-Alive header; connections idle for longer are closed.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limits.idleTimeout).count());
    set_payload_max_length(limits.maxRequestBytes);
    // The library's default adds SO_REUSEPORT, which would let a second server take the same
    // port silently; SO_REUSEADDR alone only allows a restart over closing connections.
    set_socket_options([](socket_t socket) {
        const int on = 1;
        if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
            qCWarning(lcService) << "cannot set SO_REUSEADDR on the listening socket";
    });
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return route(request, response);
    });
    set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // The library's own rejections of a request it could not read: what follows on the
        // connection cannot be trusted to start a request.
        if (response.status == 400 || response.status == 413 || response.status == 414) {
            t_closeAfterAnswer = true;
            response.set_header("Connection", "close");
        }
        response.set_content(errorPage(response.status), std::string(kHtmlContentType));
    });
    set_exception_handler(
        [](const httplib::Request& request, httplib::Response& response, std::exception_ptr error) {
            // The target, and a message that may quote it, come from the client: escaped as in the
            // request log, so that they cannot forge log lines.
            std::string reason = "an unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reason = e.what();
            } catch (...) {
            }
            const std::string address =
                request.remote_addr.empty() ? t_peerAddress : request.remote_addr;
            qCWarning(lcService).noquote()
                << "answering" << QString::fromStdString(escapeLogText(request.target)) << "to"
                << QString::fromStdString(escapeLogText(address.empty() ? "-" : address))
                << "failed:" << QString::fromStdString(escapeLogText(reason));
            response.status = 500;
        });
    set_logger(logAnswer);
}

int BoundedServer::bindAndListen(const std::string& host, int port) {
    constexpr int kBacklog = 511;
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    // On Linux a second listen() on a listening socket sets its backlog anew.
    if (bound > 0 && ::listen(svr_sock_, kBacklog) != 0)
        qCWarning(lcService) << "cannot widen the listening backlog; it stays small";
    return bound > 0 ? bound : -1;
}

httplib::Server::HandlerResponse BoundedServer::route(const httplib::Request& request,
                                                      httplib::Response& response) const {
    // Every request ends here, so the library never reads a body nor matches its route patterns.
    if (request.method != "GET" && request.method != "HEAD") {
        t_closeAfterAnswer = true;
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        response.set_header("Connection", "close");
        return HandlerResponse::Handled;
    }
    if (hasBody(request)) {
        t_closeAfterAnswer = true;
        response.set_header("Connection", "close");
    }
    m_handler(request, response);
    if (t_stream)
        t_stream->expectAnswerBytes(sentBodyBytes(request, response).value_or(0));
    return HandlerResponse::Handled;
}

bool BoundedServer::process_and_close_socket(socket_t socket) {
    bool ok = true;
    t_peerAddress = ConnectionStream::peerAddress(socket);
    if (BoundedTaskQueue::overflowing()) {
        refuseBusy(socket, "all threads were busy");
    } else if (const ClientLimiter::Admission admission = m_clients.admit(t_peerAddress);
               !admission) {
        refuseBusy(socket, "its address held the most connections allowed");
    } else {
        ok = serveConnection(socket);
    }
    t_peerAddress.clear();
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return ok;
}

bool BoundedServer::serveConnection(socket_t socket) {
    bool ok = true;
    // stop() closes the listening socket at once, while is_running() stays true until every
    // connection has ended: waiting connections must notice the former.
    ConnectionStream::Limits streamLimits;
    streamLimits.readTimeout = m_limits.timeout;
    streamLimits.writeTimeout = m_limits.timeout;
    streamLimits.maxRequestBytes = m_limits.maxRequestBytes;
    ConnectionStream stream(socket, streamLimits, [this] { return svr_sock_ == INVALID_SOCKET; });
    t_stream = &stream;
    struct ForgetStream {
        ~ForgetStream() { t_stream = nullptr; }
    } forgetStream;
    // An idle connection between requests leaves its thread to one that waits for it.
    const auto othersWaiting = [this] {
        const BoundedTaskQueue* queue = m_queue;
        return queue && queue->hasWaiting();
    };
    for (std::size_t served = 0; served < m_limits.requestsPerConnection; ++served) {
        const bool waited = served == 0
                                ? stream.waitForRequest(m_limits.timeout)
                                : stream.waitForRequest(m_limits.idleTimeout, othersWaiting);
        if (!waited)
            break;
        stream.beginRequest();
        t_closeAfterAnswer = false;
        const bool last =
            served + 1 == m_limits.requestsPerConnection || svr_sock_ == INVALID_SOCKET;
        bool closedByClient = false;
        ok = process_request(stream, last, closedByClient,
                             // Whole documents only: ranges would need a 206 answer.
                             [](httplib::Request& request) { request.ranges.clear(); });
        if (!ok && stream.requestTooLarge())
            answerUnreadable(stream, 414);
        else if (!ok && stream.requestTimedOut())
            answerUnreadable(stream, 408);
        if (!ok || last || closedByClient || t_closeAfterAnswer || stream.requestTooLarge() ||
            stream.requestTimedOut())
            break;
    }
    return ok;
}

void BoundedServer::answerUnreadable(ConnectionStream& stream, int status) const {
    const std::string answer = closingErrorResponse(status);
    const std::string address = ConnectionStream::peerAddress(stream.socket());
    if (!stream.writeAll(answer.data(), answer.size()))
        qCWarning(lcService) << "could not send" << status << "to" << address.c_str();
    logUnreadable(address, status, errorPage(status).size());
}

void BoundedServer::refuseBusy(socket_t socket, const char* reason) const {
    // Possibly on the accepting thread: never wait for the client.
    const std::string answer = closingErrorResponse(503);
    if (::send(socket, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
        qCWarning(lcService) << "could not send 503 to a client refused because" << reason;
    logUnreadable(t_peerAddress, 503, errorPage(503).size());
}

} // namespace tamso::service
