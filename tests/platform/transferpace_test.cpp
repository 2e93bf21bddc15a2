// The minimum-average-speed rule of HTTP transfers, on cases computed by hand.
#include "platform/transferpace.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamso;
using namespace std::chrono_literals;

namespace {

// The deadline is the grace plus received × 1000 / bytes per second, cut to whole milliseconds:
// 2048 bytes at 4096 B/s is 500 ms, giving 30,500 ms; 1 byte at 3 B/s is 333.3 ms, giving 333.
TEST(TransferPaceTest, TheDeadlineIsTheGracePlusTheBytesAtTheMinimumSpeed) {
    const TransferPace updater{4096, 30s};
    const TransferPace odd{3, 0ms};
    const struct {
        TransferPace pace;
        qint64 received;
        std::chrono::milliseconds deadline;
    } cases[] = {
        {updater, 0, 30000ms},
        {updater, 2048, 30500ms},
        {updater, 4096, 31000ms},
        {updater, 4 * 1024 * 1024, 1054000ms}, // the largest manifest: 30 s + 1024 s
        {odd, 1, 333ms},                       // rounded down
        {odd, 3, 1000ms},
        {updater, -5, 30000ms}, // nothing received counts as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.received);
        EXPECT_EQ(paceDeadline(c.pace, c.received), c.deadline);
    }
}

// At 1 B/s the largest byte count would need more milliseconds than the type holds, so the
// deadline stops at the largest value; a huge speed with 1 byte must still give a positive
// deadline.
TEST(TransferPaceTest, AnEndlessBodySaturatesInsteadOfOverflowing) {
    const std::chrono::milliseconds longest(
        std::numeric_limits<std::chrono::milliseconds::rep>::max());
    EXPECT_EQ(paceDeadline({1, 30s}, std::numeric_limits<qint64>::max()), longest);
    EXPECT_GT(paceDeadline({std::numeric_limits<qint64>::max(), 30s}, 1), 0ms);
}

// Behind means elapsed is past the deadline, not at it: 500 bytes at 1000 B/s give 2,500 ms, so
// 2,500 is on pace and 2,501 behind; 58,000 bytes give exactly 60,000 ms.
TEST(TransferPaceTest, ATransferIsBehindOnlyAfterItsDeadline) {
    const TransferPace pace{1000, 2s};
    const struct {
        std::chrono::milliseconds elapsed;
        qint64 received;
        bool behind;
    } cases[] = {
        {1999ms, 0, false},   {2000ms, 0, false},  {2001ms, 0, true},
        {2500ms, 500, false}, {2501ms, 500, true}, {60000ms, 58000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed.count());
        EXPECT_EQ(isBehindPace(pace, c.elapsed, c.received), c.behind);
    }
    EXPECT_FALSE(isBehindPace(TransferPace{}, 24h, 0)) << "no minimum, never behind";
}

} // namespace
