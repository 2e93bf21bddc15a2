#pragma once

#include "clientlimiter.h"
#include "connectionstream.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace tamso::service {

class BoundedTaskQueue;

// cpp-httplib's server with every resource an outside client can claim bounded: a fixed thread
// pool with a bounded queue, a number of connections per client address (beyond it "503"), a
// time-out for each request to arrive whole and a deadline for its answer to be taken, a short
// idle wait between requests of a connection (cut short while other connections wait for a
// thread), a byte budget per request, a number of requests per connection. It serves GET and HEAD
// only; every other method gets "405" with Allow. Each answered request is written to the request
// log with its client's address.
class BoundedServer final : public httplib::Server {
public:
    struct Limits {
        // For a request to arrive whole, for each write and for a new connection's first byte;
        // an answer must be taken within it plus its size at 4 KiB/s.
        std::chrono::milliseconds timeout{5000};
        std::chrono::milliseconds idleTimeout{1000}; // keep-alive: the wait for the next request
        std::size_t threads = 64;                    // connections served at once
        std::size_t maxWaiting = 256;                // accepted connections waiting for a thread
        std::size_t maxPerClient = 8; // connections one client address may hold at once
        std::size_t requestsPerConnection = 1000;
        std::size_t maxRequestBytes = 32 * 1024; // request line and headers together
    };
    using RequestHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

    BoundedServer(Limits limits, RequestHandler handler);

    // Binds host and port (0: any free port) and returns the port, or -1 when it cannot be bound.
    // Waiting connections queue as deep as nginx lets them: the library's own backlog of 5 drops
    // the handshakes of a burst of clients, who then wait a second or more to retry.
    int bindAndListen(const std::string& host, int port);

protected:
    bool process_and_close_socket(socket_t socket) override;

private:
    httplib::Server::HandlerResponse route(const httplib::Request& request,
                                           httplib::Response& response) const;
    // Answers a request the library could not read, then the connection is closed.
    void answerUnreadable(ConnectionStream& stream, int status) const;
    bool serveConnection(socket_t socket);
    void refuseBusy(socket_t socket, const char* reason) const;

    Limits m_limits;
    RequestHandler m_handler;
    ClientLimiter m_clients;
    std::atomic<const BoundedTaskQueue*> m_queue{nullptr}; // owned by the library while it listens
};

} // namespace tamso::service
