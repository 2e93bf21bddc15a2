/*
 * Tests isNotModified on an entry tagged "abc" with a fixed modified time. Each case pairs an
 * If-None-Match value with an If-Modified-Since value, either of which may be absent, and gives
 * the expected outcome.
 */
#include "conditionalrequest.h"
#include "httpdate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tamso::service;

TEST(ConditionalRequest, MatchesByTagFirstThenByDate) {
    ContentEntry entry;
    entry.etag = "\"abc\"";
    entry.modified = 1000000;
    // Dates one second either side of the entry's time. Same and later mean the entry is unchanged
    // since then; earlier means it changed.
    const std::string same = formatHttpDate(1000000);
    const std::string later = formatHttpDate(1000001);
    const std::string earlier = formatHttpDate(999999);
    struct Case {
        std::optional<std::string> ifNoneMatch;
        std::optional<std::string> ifModifiedSince;
        bool notModified;
    };
    // A weak W/ prefix still matches, spaces around list items are skipped, "*" matches any tag,
    // and a date that cannot be parsed counts as no match. When a tag is given it decides alone,
    // even against an earlier date.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false},
        {"\"abc\"", std::nullopt, true},
        {"W/\"abc\"", std::nullopt, true},
        {" \"x\" , \"abc\" ", std::nullopt, true},
        {"*", std::nullopt, true},
        {"\"abd\"", std::nullopt, false},
        {"abc", std::nullopt, false}, // unquoted is not the tag
        {"", std::nullopt, false},
        {std::nullopt, same, true},
        {std::nullopt, later, true},
        {std::nullopt, earlier, false},
        {std::nullopt, "yesterday", false},
        {"\"x\"", same, false}, // a tag that does not match decides alone
        {"\"abc\"", earlier, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch.value_or("-") + " / " + c.ifModifiedSince.value_or("-"));
        // Turns each optional string into an optional view of the case's own text, which outlives
        // the call.
        const auto view = [](const std::optional<std::string>& text) {
            return text ? std::optional<std::string_view>(*text) : std::nullopt;
        };
        EXPECT_EQ(isNotModified(entry, view(c.ifNoneMatch), view(c.ifModifiedSince)),
                  c.notModified);
    }
}
