/*
 * Tests the raw-field parsers and rate helpers: decimal numbers, yyyymmdd dates as integers,
 * six-digit stock codes, day counts, quarter ends and starts, and the half-to-even rounding that
 * turns a fraction into an integer rate.
 */
#include "analysis/rules/rates.h"
#include "analysis/rules/rawfields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string_view>

namespace tamso {
namespace {

TEST(RawFields, Numbers) {
    EXPECT_EQ(parseNumber("12.34"), 12.34);
    EXPECT_EQ(parseNumber(" -5 "), -5.0);
    EXPECT_EQ(parseNumber("0.1"), 0.1);
    EXPECT_EQ(parseNumber("1e3"), 1000.0);
    EXPECT_EQ(parseNumber("1.10"), 1.1);
    EXPECT_EQ(parseNumber("123456789012345678"), 123456789012345678.0);
    // Each refused form gives an empty optional instead of a partial value: empty text, a
    // thousands comma, a lone sign or point, nan and inf, a leading plus, and a percent sign.
    for (const char* bad : {"", "abc", "1,5", "1.2.3", "-", ".", "nan", "inf", "+1", "12%"})
        EXPECT_FALSE(parseNumber(bad).has_value()) << bad;
}

// Plain decimals take a shortcut; it must give the very double the general reader gives, at the
// edges of the shortcut too (digit counts around 15, points at either end, leading zeros).
TEST(RawFields, PlainDecimalsAreReadExactly) {
    for (const char* text :
         {"13.29", "1.000000", "0.1", "0.3", "5.", ".5", "123456789012345", "999999999999999.9",
          "1234567890123456", "0.000000000000001", "0000000000000001.5", "9007199254740993",
          "3.14159265358979", "-0.25", "12345.678901234567"}) {
        const std::string_view view(text);
        double expected = 0;
        // std::from_chars is the reference, so parseNumber must give the identical double. For
        // 9007199254740993, one more than 2^53, which a double cannot hold, both must round to the
        // same neighbour.
        std::from_chars(view.data(), view.data() + view.size(), expected);
        EXPECT_EQ(parseNumber(view), expected) << text;
    }
}

TEST(RawFields, DatesAndCodes) {
    EXPECT_EQ(parseYmd("20240229"), 20240229);
    // 2025 is not a leap year, so its 29 February is refused while 2024's is accepted.
    EXPECT_FALSE(parseYmd("20250229"));
    EXPECT_FALSE(parseYmd("20251301"));
    EXPECT_FALSE(parseYmd("2025-01-01"));
    EXPECT_FALSE(parseYmd("20250100"));
    EXPECT_EQ(parseStockCode("000001"), 1);
    EXPECT_FALSE(parseStockCode("00001"));
    EXPECT_FALSE(parseStockCode("60000a"));
    EXPECT_EQ(dayNumber(19700101), 0);
    // Worked: from 20250420 to 20251031 is 10 + 31 + 30 + 31 + 31 + 30 + 31 = 194 days.
    EXPECT_EQ(dayNumber(20251031) - dayNumber(20250420), 194);
    EXPECT_EQ(dayNumber(20250101) - dayNumber(20240101), 366);
    EXPECT_TRUE(isQuarterEnd(20250331));
    EXPECT_TRUE(isQuarterEnd(20251231));
    EXPECT_FALSE(isQuarterEnd(20250330));
    EXPECT_FALSE(isQuarterEnd(20250515));
    EXPECT_EQ(quarterStart(20250930), 20250701);
    EXPECT_EQ(quarterStart(20250215), 20250101);
}

TEST(Rates, RoundHalfToEvenAndClamp) {
    EXPECT_EQ(roundHalfEvenToInt(2.5), 2);
    EXPECT_EQ(roundHalfEvenToInt(3.5), 4);
    EXPECT_EQ(roundHalfEvenToInt(-2.5), -2);
    // Ties go to the even neighbour, so 3526.5 gives 3526. Values beyond int's range clamp to its
    // limits.
    EXPECT_EQ(roundHalfEvenToInt(3526.5), 3526);
    EXPECT_EQ(roundHalfEvenToInt(1e12), 2147483647);
    EXPECT_EQ(roundHalfEvenToInt(-1e12), -2147483647 - 1);
    // The fraction is scaled by 10000 and rounded, so 0.123456 becomes 1234.56 and then 1235. NaN
    // gives 0.
    EXPECT_EQ(rateOf(0.123456), 1235);
    EXPECT_EQ(rateOf(-1), -10000);
    EXPECT_EQ(rateOf(std::nan("")), 0);
}

} // namespace
} // namespace tamso
