/*
 * Checks formatBytes on sizes in every unit from bytes to GB, and formatRate on one rate and on a
 * zero duration.
 */
#include "updater/byteformat.h"

#include <gtest/gtest.h>

using namespace tamso;

namespace {

TEST(ByteFormat, ShowsSizesAndRatesInTheirUnit) {
    const struct {
        qint64 bytes;
        const char* text;
    } sizes[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {20 * 1024, "20.0 KB"},
        {300 * 1024, "300 KB"},
        {1048576, "1.00 MB"},
        {qint64(5) << 30, "5.00 GB"},
        {qint64(3000) << 30, "3000 GB"},
    };
    // Below 1024 the count is shown whole. From 1 KB on, three significant digits are kept, so
    // 1536 shows as 1.50 KB and 307200 as 300 KB. GB is the largest unit, so 3000 GB stays in GB.
    for (const auto& c : sizes)
        EXPECT_EQ(formatBytes(c.bytes), QLatin1String(c.text)) << c.bytes;

    // Taking the second argument as milliseconds, 2048 bytes over 2000 is 1024 bytes a second. A
    // zero duration shows "-" instead of a rate.
    EXPECT_EQ(formatRate(2048, 2000), QStringLiteral("1.00 KB/s"));
    EXPECT_EQ(formatRate(100, 0), QStringLiteral("-"));
}

} // namespace
