#include "connectionstream.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using tamso::service::ConnectionStream;
using namespace std::chrono_literals;

TEST(ConnectionStream, EndsAnAnswerAClientTakesTooSlowlyAtItsDeadline) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const int small = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    // A client that keeps taking a little, so that every single write progresses in time; it
    // gives up after three seconds, which bounds the test when the deadline does not hold.
    std::atomic<bool> done{false};
    std::thread client([&] {
        char buffer[4096];
        const auto giveUp = std::chrono::steady_clock::now() + 3s;
        while (!done && std::chrono::steady_clock::now() < giveUp) {
            if (::recv(ends[1], buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                break;
            std::this_thread::sleep_for(10ms);
        }
    });

    ConnectionStream::Limits limits;
    limits.readTimeout = 300ms;
    limits.writeTimeout = 300ms;
    ConnectionStream stream(ends[0], limits, [] { return false; });
    stream.beginRequest();
    stream.expectAnswerBytes(1024); // a quarter of a second at the slowest rate allowed
    const std::string answer(8 * 1024 * 1024, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stream.writeAll(answer.data(), answer.size()));
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    client.join();
    ::close(ends[0]);
    ::close(ends[1]);
    // Read and write time-outs, the answer's own share, and some slack for a busy machine.
    EXPECT_LT(took, 2s);
}
