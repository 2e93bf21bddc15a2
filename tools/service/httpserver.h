#pragma once

#include "httpreply.h"
#include "requesthead.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tamso::service {

// The service's HTTP/1.1 server on Boost.Asio: a few threads wait on every connection at once
// (epoll), so a connection costs a socket and a few kilobytes, never a thread. Requests are read
// by readRequestHead() (Boost.Beast's parser plus stricter checks); answers are sent with
// sendfile() straight from the open file. What the server bounds:
// - a request must arrive whole within the time-out, counted from its first byte (a new
//   connection's first byte must also come within it); a kept-alive connection waits the idle
//   time for its next request;
// - an answer must keep being taken: each time-out, more of it must have been acknowledged by the
//   client (the bytes that left the socket's send queue), and all of it within the time-out plus
//   its size at 4 KiB/s;
// - the connections of one client address, and of all clients (beyond either: "503");
// - the bytes of a request head, and the requests of one connection.
// It serves GET and HEAD only; every other method gets "405" with Allow. Each answer, and each
// request it refuses, is written to the request log with the client's address and the body bytes
// really sent.
class HttpServer {
public:
    struct Limits {
        std::chrono::milliseconds timeout{5000};
        std::chrono::milliseconds idleTimeout{1000};
        std::size_t maxPerClient = 8;
        std::size_t maxConnections = 4096;
        std::size_t maxRequestBytes = 32 * 1024; // request line and headers together
        std::size_t requestsPerConnection = 1000;
        std::size_t slowestAnswerBytesPerSecond = 4 * 1024;
    };
    using Handler = std::function<HttpReply(const RequestHead&)>;

    HttpServer(Limits limits, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host (a name or an address) and port (0: any free port) and listens; the port, or -1
    // when it cannot be bound.
    int bindAndListen(const std::string& host, int port);
    // Serves on threads threads until stop(); returns then.
    void run(std::size_t threads);
    // From any thread, also before run(): ends run() soon, cutting open connections.
    void stop();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tamso::service
