#pragma once

#include "connectionstream.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>

namespace tamso::service {

// cpp-httplib's server with every resource an outside client can claim bounded: a fixed thread
// pool with a bounded queue, a time-out for each request to arrive whole and for each write, a
// byte budget per request, a number of requests per connection. It serves GET and HEAD only;
// every other method gets "405" with Allow. Each answered request is written to the request log.
class BoundedServer final : public httplib::Server {
public:
    struct Limits {
        std::chrono::milliseconds timeout{5000}; // read, write and idle keep-alive time-out
        std::size_t threads = 64;                // connections served at once
        std::size_t maxWaiting = 256;            // accepted connections waiting for a thread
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
    void refuseBusy(socket_t socket) const;

    Limits m_limits;
    RequestHandler m_handler;
};

} // namespace tamso::service
