#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tamso {

// Readers of the raw files' field texts. Each gives std::nullopt for text it does not accept, so
// the caller can skip the row and say why.

// The field without the blanks and tabs around it.
inline std::string_view trimField(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The readers below are inline: prices.csv alone has tens of millions of rows.

namespace detail {

inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// Text that is exactly n digits (n ≤ 9) as its number; -1 otherwise.
inline int exactDigits(std::string_view text, std::size_t n) {
    if (text.size() != n)
        return -1;
    int value = 0;
    unsigned bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        bad |= digit > 9 ? 1U : 0U;
        value = value * 10 + static_cast<int>(digit);
    }
    return bad != 0 ? -1 : value;
}

int daysInMonth(int year, int month);

// Digits with at most one point, as far as they go. With at most 15 digits the number is read
// exactly: an integer below 2^53 divided by a power of ten is one correctly rounded division,
// the double from_chars gives too.
struct PlainDecimal {
    const char* end = nullptr; // the first byte after them
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t decimals = 0;

    bool exact() const { return digits > 0 && digits <= 15; }
    double value() const { return static_cast<double>(mantissa) / kPowersOfTen[decimals]; }
};

inline PlainDecimal scanPlainDecimal(const char* p, const char* end) {
    PlainDecimal number{p};
    const char* const start = p;
    for (; p != end && isDigit(*p); ++p)
        number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    number.digits = static_cast<std::size_t>(p - start);
    if (p != end && *p == '.') {
        const char* const point = p++;
        for (; p != end && isDigit(*p); ++p)
            number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        number.decimals = static_cast<std::size_t>(p - point - 1);
        number.digits += number.decimals;
    }
    number.end = p;
    return number;
}

// Every other form of number: signs, exponents, long mantissas.
std::optional<double> parseGeneralNumber(std::string_view text);

} // namespace detail

// A decimal number ("12.34", "-5", "1e3"); no NaN or infinity. False for text that is not one.
// (The readers that fill an out-value serve the price rows: an optional handed back through
// memory costs a stall per field there.)
inline bool readNumber(std::string_view text, double& value) {
    text = trimField(text);
    if (!text.empty() && text.size() <= 16) {
        const char* const end = text.data() + text.size();
        const detail::PlainDecimal plain = detail::scanPlainDecimal(text.data(), end);
        if (plain.end == end && plain.exact()) {
            value = plain.value();
            return true;
        }
    }
    const std::optional<double> general = detail::parseGeneralNumber(text);
    if (general)
        value = *general;
    return general.has_value();
}

inline std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    if (!readNumber(text, value))
        return std::nullopt;
    return value;
}

// A date written YYYYMMDD that exists in the calendar, as the integer yyyymmdd; 0 when the text
// is not one.
inline int readYmd(std::string_view text) {
    const int value = detail::exactDigits(trimField(text), 8);
    if (value < 0)
        return 0;
    const int year = value / 10000;
    const int month = value / 100 % 100;
    const int day = value % 100;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > detail::daysInMonth(year, month))
        return 0;
    return value;
}

inline std::optional<int> parseYmd(std::string_view text) {
    const int value = readYmd(text);
    if (value == 0)
        return std::nullopt;
    return value;
}

// A six-digit stock code as its number (000001 → 1); -1 when the text is not one.
inline int readStockCode(std::string_view text) {
    return detail::exactDigits(trimField(text), 6);
}

inline std::optional<int> parseStockCode(std::string_view text) {
    const int value = readStockCode(text);
    if (value < 0)
        return std::nullopt;
    return value;
}

// Days since 1970-01-01 of a yyyymmdd date.
int dayNumber(int ymd);

// Whether the date is a quarter end (31 March, 30 June, 30 September, 31 December).
bool isQuarterEnd(int ymd);

// The first day of the quarter that holds the date.
int quarterStart(int ymd);

} // namespace tamso
