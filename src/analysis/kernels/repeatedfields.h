#pragma once

#include "analysis/rules/rawfields.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace tamso {

// Readers of fields that often repeat the row before: rows come list by list and stock by stock,
// so the same bytes give the same value without reading them again. Each keeps the last text it
// read; a reader is one column's.

// A stock code that often repeats the row before (prices come stock by stock): the same bytes give
// the same stock without reading them again. The stock's index, -1 for a code that is not known.
class RepeatedStockCode {
public:
    int index(std::string_view text, const std::vector<int>& codeIndex) {
        if (text.size() == m_text.size() &&
            std::memcmp(text.data(), m_text.data(), m_text.size()) == 0)
            return m_index;
        const int code = readStockCode(text);
        const int index = code >= 0 ? codeIndex[static_cast<std::size_t>(code)] : -1;
        if (index >= 0 && text.size() == m_text.size()) {
            std::memcpy(m_text.data(), text.data(), m_text.size());
            m_index = index;
        }
        return index;
    }

private:
    std::array<char, 6> m_text{}; // no code is six zero bytes
    int m_index = -1;
};

// A YYYYMMDD date whose year and month often repeat the row before: only the day is read again.
class RepeatedMonth {
public:
    // The date, or 0 for text that is not a date that exists.
    int date(std::string_view text) {
        if (text.size() == 8 && std::memcmp(text.data(), m_month.data(), m_month.size()) == 0) {
            const unsigned tens = static_cast<unsigned char>(text[6]) - unsigned('0');
            const unsigned ones = static_cast<unsigned char>(text[7]) - unsigned('0');
            const int day = static_cast<int>(tens * 10 + ones);
            if (tens > 9 || ones > 9 || day < 1 || day > m_days)
                return 0;
            return m_month1 + day;
        }
        const int date = readYmd(text);
        if (date != 0 && text.size() == 8) {
            std::memcpy(m_month.data(), text.data(), m_month.size());
            m_month1 = date / 100 * 100;
            m_days = detail::daysInMonth(date / 10000, date / 100 % 100);
        }
        return date;
    }

private:
    std::array<char, 6> m_month{}; // no month is six zero bytes
    int m_month1 = 0;              // yyyymm00
    int m_days = 0;
};

} // namespace tamso
