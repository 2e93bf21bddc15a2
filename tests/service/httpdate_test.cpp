/*
 * Checks that formatHttpDate and parseHttpDate write and read only the fixed GMT date form and
 * round-trip, and that formatLogTime writes the log's numeric-offset form.
 */
#include "httpdate.h"

#include <gtest/gtest.h>

using namespace tamso::service;

TEST(HttpDate, FormatsAndReadsTheFixedDateForm) {
    // 784111777 is the example date of the HTTP standard.
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"),
              std::optional<std::time_t>(784111777));
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // Formatting then parsing gives back each time unchanged, the epoch included.
    for (const std::time_t time : {std::time_t(0), std::time_t(951782400), std::time_t(1790000000)})
        EXPECT_EQ(parseHttpDate(formatHttpDate(time)), std::optional<std::time_t>(time));
    EXPECT_EQ(formatLogTime(784111777), "06/Nov/1994:08:49:37 +0000");
}

TEST(HttpDate, RejectsOtherTexts) {
    // Each text differs from the fixed form in one way: an older form, another zone, an unknown
    // month, a day or hour out of range, a trailing space, a non-digit.
    for (const char* text : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                             "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 06 Xyz 1994 08:49:37 GMT",
                             "Sun, 32 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:49:37 GMT",
                             "Sun, 06 Nov 1994 08:49:37 GMT ", "Sun, 0a Nov 1994 08:49:37 GMT"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseHttpDate(text).has_value());
    }
}
