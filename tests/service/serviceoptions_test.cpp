/*
 * Tests for the service's command-line parsing: the serve form with its root and defaults, the
 * check form that takes a URL, and help. Every command line the parser refuses must throw
 * UsageError. parseCheckUrl splits an http URL into host, port and path-and-query, and it gives
 * nothing for addresses it does not take.
 */
#include "healthcheck.h"
#include "serviceoptions.h"

#include <gtest/gtest.h>

using namespace tamso::service;

TEST(ServiceOptions, ReadsServeAndCheckCommandLines) {
    // With only a root, every other setting takes its default: loopback host, port 8765, a 5000 ms
    // time-out, a 1000 ms idle wait and 8 connections per client.
    ServiceOptions options = parseServiceOptions({"--root", "/srv/content"});
    EXPECT_EQ(options.mode, ServiceOptions::Mode::Serve);
    EXPECT_EQ(options.root, "/srv/content");
    EXPECT_EQ(options.host, "127.0.0.1"); // loopback unless told otherwise
    EXPECT_EQ(options.port, 8765);
    EXPECT_EQ(options.timeout.count(), 5000);
    EXPECT_EQ(options.idleTimeout.count(), 1000);
    EXPECT_EQ(options.maxPerClient, 8u);

    // Options are accepted both as "--name value" and as "--name=value". The brackets around an
    // IPv6 host are dropped, and port 0 is accepted; the test servers use it and read the real
    // port back.
    options = parseServiceOptions({"--root=/c", "--listen", "[::1]:0", "--timeout-ms", "250",
                                   "--idle-ms", "40", "--max-per-client=2"});
    EXPECT_EQ(options.root, "/c");
    EXPECT_EQ(options.host, "::1");
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.timeout.count(), 250);
    EXPECT_EQ(options.idleTimeout.count(), 40);
    EXPECT_EQ(options.maxPerClient, 2u);

    options = parseServiceOptions({"--check", "http://127.0.0.1:8765/healthz"});
    EXPECT_EQ(options.mode, ServiceOptions::Mode::Check);
    EXPECT_EQ(parseServiceOptions({"--help"}).mode, ServiceOptions::Mode::Help);
}

TEST(ServiceOptions, RefusesWhatItDoesNotTake) {
    // The refused lines include an empty line, a missing or empty root, a bare word, unknown
    // options, a repeated option, a listen address without a host, ports outside 0 to 65535 or
    // with stray characters, zero time-outs, a per-client limit of 0 or 1025, a non-http check
    // URL, and check mixed with root.
    const std::vector<std::vector<std::string>> commandLines = {
        {},
        {"--root"},
        {"--root", ""},
        {"content"},
        {"--root", "/c", "--port", "1"},
        {"--root", "/c", "--root", "/d"},
        {"--root", "/c", "--listen", "8765"},
        {"--root", "/c", "--listen", "127.0.0.1:65536"},
        {"--root", "/c", "--listen", "127.0.0.1:-1"},
        {"--root", "/c", "--listen", "127.0.0.1:80x"},
        {"--root", "/c", "--timeout-ms", "0"},
        {"--root", "/c", "--threads", "4"}, // every connection waits on the same few threads
        {"--root", "/c", "--idle-ms", "0"},
        {"--root", "/c", "--max-per-client", "0"},
        {"--root", "/c", "--max-per-client", "1025"},
        {"--check", "ftp://127.0.0.1/"},
        {"--check", "http://127.0.0.1/", "--root", "/c"},
    };
    for (const auto& arguments : commandLines) {
        // The joined text serves only as the trace label of each case.
        std::string text;
        for (const std::string& argument : arguments)
            text += argument + ' ';
        SCOPED_TRACE(text);
        EXPECT_THROW(parseServiceOptions(arguments), UsageError);
    }
}

TEST(ServiceOptions, SplitsCheckAddresses) {
    auto target = parseCheckUrl("http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm&a=login");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "127.0.0.1");
    EXPECT_EQ(target->port, 8765);
    EXPECT_EQ(target->pathAndQuery, "/KS/SDA/Go.asp?sn=sm&a=login");
    // With no port the URL defaults to 80, and with no path it uses "/".
    target = parseCheckUrl("http://localhost");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->port, 80);
    EXPECT_EQ(target->pathAndQuery, "/");
    target = parseCheckUrl("http://[::1]:9000/healthz");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "::1");
    EXPECT_EQ(target->port, 9000);
    // Port 0 is refused here, even though --listen accepts it, as are an empty host, a non-numeric
    // port and https.
    for (const char* bad : {"https://x/", "http://", "http://:80/", "http://x:0/", "http://x:y/"})
        EXPECT_FALSE(parseCheckUrl(bad).has_value()) << bad;
}
