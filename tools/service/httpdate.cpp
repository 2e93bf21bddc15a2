/*
 * Converts between time_t and the two UTC text forms the server writes and reads: HTTP's
 * IMF-fixdate and the Common Log Format stamp. Both formatters split the time into calendar fields
 * with gmtime_r and take names from the fixed tables below. The parser checks the separators at
 * their fixed places and each field's range, then timegm turns the fields back into seconds.
 */
#include "httpdate.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tamso::service {

namespace {

// Fixed English names: the C library's would follow the process locale.
constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm utc(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    return parts;
}

// The whole text must be one number within [low, high]: "7x" or "" gives nothing.
std::optional<int> number(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::string formatHttpDate(std::time_t time) {
    const std::tm t = utc(time);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  kDays[static_cast<std::size_t>(t.tm_wday)].data(), t.tm_mday,
                  kMonths[static_cast<std::size_t>(t.tm_mon)].data(), t.tm_year + 1900, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

std::optional<std::time_t> parseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters at fixed places.
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT")
        return std::nullopt;
    // The search is exact and case-sensitive, so "nov" matches nothing; month then stays 12, which
    // the check below rejects.
    std::size_t month = 0;
    while (month < kMonths.size() && kMonths[month] != text.substr(8, 3))
        ++month;
    // The day name at the start is never compared, and a day such as 31 is accepted for every
    // month.
    const auto day = number(text.substr(5, 2), 1, 31);
    const auto year = number(text.substr(12, 4), 1970, 9999);
    const auto hour = number(text.substr(17, 2), 0, 23);
    const auto minute = number(text.substr(20, 2), 0, 59);
    // A second of 60 is allowed; timegm normalises it, so 23:59:60 becomes 00:00:00 of the next
    // day.
    const auto second = number(text.substr(23, 2), 0, 60);
    if (month == kMonths.size() || !day || !year || !hour || !minute || !second)
        return std::nullopt;
    std::tm parts{};
    parts.tm_year = *year - 1900;
    parts.tm_mon = static_cast<int>(month);
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    // timegm reads the fields as UTC, whereas mktime would apply the local zone.
    return timegm(&parts);
}

std::string formatLogTime(std::time_t time) {
    const std::tm t = utc(time);
    char text[40];
    // The day comes first, with slashes between the parts, and the offset is always "+0000"
    // because the fields are UTC.
    std::snprintf(text, sizeof text, "%02d/%s/%04d:%02d:%02d:%02d +0000", t.tm_mday,
                  kMonths[static_cast<std::size_t>(t.tm_mon)].data(), t.tm_year + 1900, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return text;
}

} // namespace tamso::service
