/*
 * Implements the calendar helpers and the slower number reader behind the inline field readers. It
 * covers leap years and month lengths, a fallback parse for numbers the fast path rejects, and
 * conversions of yyyymmdd integers to day counts and quarter starts.
 */
#include "analysis/rules/rawfields.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tamso {

namespace {

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

namespace detail {

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, since it indexes kDays.
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

std::optional<double> parseGeneralNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    // Long or signed plain decimals are still read exactly while the integer stays below 2^53.
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t mantissa = 0;
    int digits = 0;
    // At most 20 digits are taken across both loops; a 20th digit or any further text fails the
    // fast test below and sends the text to from_chars.
    for (; p != end && detail::isDigit(*p) && digits < 20; ++p, ++digits)
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    int decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        for (; p != end && detail::isDigit(*p) && digits < 20; ++p, ++digits, ++decimals)
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    }
    // Fast path: the whole text was consumed and the mantissa is within 2^53, so it is exact as a
    // double and needs one division by an exact power of ten. For example, "-12.5" gives 125 / 10,
    // negated. An exponent stops the scan before the end and falls through.
    if (p == end && digits > 0 && digits < 20 && mantissa <= (std::uint64_t(1) << 53) &&
        decimals <= 22) {
        const double value = static_cast<double>(mantissa) / kPowersOfTen[decimals];
        return negative ? -value : value;
    }
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // The whole text must parse as a finite number; trailing characters, infinities and NaN give
    // nullopt.
    const auto [stop, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || stop != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace detail

int dayNumber(int ymd) {
    // Days from civil (H. Hinnant's algorithm).
    int year = ymd / 10000;
    const int month = ymd / 100 % 100;
    const int day = ymd % 100;
    // Counting years from March puts the leap day at the end of the year; for example, 19700101
    // gives 0.
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isQuarterEnd(int ymd) {
    const int monthDay = ymd % 10000;
    return monthDay == 331 || monthDay == 630 || monthDay == 930 || monthDay == 1231;
}

int quarterStart(int ymd) {
    const int month = ymd / 100 % 100;
    // For example, 20240815 has month 8, so its quarter starts in month 7: 20240701.
    return ymd / 10000 * 10000 + ((month - 1) / 3 * 3 + 1) * 100 + 1;
}

} // namespace tamso
