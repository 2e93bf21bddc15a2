#include "logqueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using tamso::service::LogQueue;
using Clock = std::chrono::steady_clock;

namespace {

std::string readAvailable(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

} // namespace

TEST(LogQueue, NeverWaitsForAReaderAndReportsWhatItDropped) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const std::string line(99, 'x');
    {
        LogQueue queue(ends[1], 16 * 1024);
        // Far more than the pipe and the queue hold together, with nobody reading: every push
        // returns at once.
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < 10000; ++i)
            queue.push(line + '\n');
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
        EXPECT_GT(queue.dropped(), 0u);

        // Once the log is read again, the count of dropped lines follows the lines kept.
        std::string text;
        for (int wait = 0; wait < 200 && text.find("dropped") == std::string::npos; ++wait) {
            text += readAvailable(ends[0]);
            ::usleep(10000);
        }
        EXPECT_NE(text.find(" log lines dropped: standard error was not read fast enough\n"),
                  std::string::npos);
        EXPECT_EQ(text.find(line + '\n'), 0u);
    }
    ::close(ends[0]);
    ::close(ends[1]);
}
