#include "servicerunner.h"

#include "contentresponder.h"
#include "httpserver.h"
#include "livecontent.h"
#include "logqueue.h"
#include "servicelog.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace tamso::service {

namespace {

// SIGHUP reloads the content; SIGUSR1 only wakes the signal thread when the server ended by
// itself.
sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    return set;
}

std::string printableAddress(const std::string& host, int port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ':' + std::to_string(port);
}

// Every connection is a descriptor: as many as the system lets this process open, less room for
// the content's files (twice, while a reload opens them again) and the process's own.
std::size_t connectionsAllowed(std::size_t contentFiles) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    const std::size_t reserved = 2 * contentFiles + 64;
    const std::size_t open = limit.rlim_cur == RLIM_INFINITY
                                 ? std::size_t{1} << 20
                                 : static_cast<std::size_t>(limit.rlim_cur);
    return open > reserved + 64 ? open - reserved : 64;
}

int serve(const ServiceOptions& options) {
    std::unique_ptr<LiveContent> content;
    try {
        content = std::make_unique<LiveContent>(QString::fromStdString(options.root));
    } catch (const std::exception& error) {
        qCCritical(lcService) << error.what();
        return 1;
    }

    HttpServer::Limits limits;
    limits.timeout = options.timeout;
    limits.idleTimeout = options.idleTimeout;
    limits.maxPerClient = options.maxPerClient;
    limits.maxConnections = connectionsAllowed(content->current()->size());
    HttpServer server(limits, [&content](const RequestHead& request) {
        return answerFromStore(*content->current(), request);
    });
    const int port = server.bindAndListen(options.host, options.port);
    if (port <= 0) {
        qCCritical(lcService) << "cannot listen on"
                              << printableAddress(options.host, options.port).c_str();
        return 1;
    }
    const std::string address = printableAddress(options.host, port);
    std::printf("%s\n", address.c_str());
    std::fflush(stdout);
    qCInfo(lcService).noquote() << QStringLiteral(
                                       "serving %1 (%2 files) on http://%3/KS/SDA/Go.asp?sn=sm")
                                       .arg(QString::fromStdString(options.root))
                                       .arg(content->current()->size())
                                       .arg(QString::fromStdString(address));

    const sigset_t signalSet = handledSignals();
    std::atomic<bool> stopped{false};
    std::thread signalThread([&] {
        int received = 0;
        // A reload runs here, while the server goes on answering from the content before.
        while (sigwait(&signalSet, &received) == 0 && received == SIGHUP)
            content->reload();
        if (received == SIGUSR1)
            return;
        stopped = true;
        server.stop();
    });
    // Connections wait on one thread per processor; none waits on a thread of its own.
    server.run(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4));
    if (!stopped)
        pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    if (!stopped) {
        qCCritical(lcService) << "the server stopped accepting connections without a stop signal";
        return 1;
    }
    qCInfo(lcService) << "stopped";
    return 0;
}

} // namespace

int runService(const ServiceOptions& options) {
    // Blocked before any thread starts, so every thread inherits it and only the signal thread
    // takes these signals, outside any signal handler.
    const sigset_t signalSet = handledSignals();
    pthread_sigmask(SIG_BLOCK, &signalSet, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    // Every line to standard error goes through the queue: a log nobody reads stops nothing.
    LogQueue log(STDERR_FILENO);
    LogQueue::activate(&log);
    const int exitCode = serve(options);
    LogQueue::activate(nullptr);
    return exitCode;
}

} // namespace tamso::service
