#pragma once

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

// A decimal number ("12.34", "-5", "1e3"); no NaN or infinity.
std::optional<double> parseNumber(std::string_view text);

// A date written YYYYMMDD that exists in the calendar, as the integer yyyymmdd.
std::optional<int> parseYmd(std::string_view text);

// A six-digit stock code as its number (000001 → 1).
std::optional<int> parseStockCode(std::string_view text);

// Days since 1970-01-01 of a yyyymmdd date.
int dayNumber(int ymd);

// Whether the date is a quarter end (31 March, 30 June, 30 September, 31 December).
bool isQuarterEnd(int ymd);

// The first day of the quarter that holds the date.
int quarterStart(int ymd);

} // namespace tamso
