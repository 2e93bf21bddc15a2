#include "servicerunner.h"

#include "boundedserver.h"
#include "contentresponder.h"
#include "livecontent.h"
#include "servicelog.h"

#include <pthread.h>
#include <signal.h>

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

} // namespace

int runService(const ServiceOptions& options) {
    // Blocked before any thread starts, so every thread inherits it and only the signal thread
    // below takes these signals, outside any signal handler.
    const sigset_t signalSet = handledSignals();
    pthread_sigmask(SIG_BLOCK, &signalSet, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<LiveContent> content;
    try {
        content = std::make_unique<LiveContent>(QString::fromStdString(options.root));
    } catch (const std::exception& error) {
        qCCritical(lcService) << error.what();
        return 1;
    }

    BoundedServer::Limits limits;
    limits.timeout = options.timeout;
    limits.idleTimeout = options.idleTimeout;
    limits.threads = options.threads;
    limits.maxPerClient = options.maxPerClient;
    BoundedServer server(limits,
                         [&content](const httplib::Request& request, httplib::Response& response) {
                             answerFromStore(content->current(), request, response);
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

    std::atomic<bool> stopped{false};
    std::atomic<bool> listening{true};
    std::thread signalThread([&] {
        int received = 0;
        // A reload runs here, while the other threads go on answering from the content before.
        while (sigwait(&signalSet, &received) == 0 && received == SIGHUP)
            content->reload();
        if (received == SIGUSR1)
            return;
        stopped = true;
        // stop() is a no-op until the accept loop runs, and must be called once only.
        while (listening && !server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (listening)
            server.stop();
    });
    server.listen_after_bind();
    listening = false;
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

} // namespace tamso::service
