#include "analysis/plainpricerow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tamso {

namespace {

// Exactly n digits at p; moves p past them.
bool takeDigits(const char*& p, const char* end, std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!detail::isDigit(p[i]))
            return false;
    }
    p += n;
    return true;
}

// Digits with at most one point, at most 15 digits in all, above 0, read as readNumber reads them.
// Moves p past them.
bool takePositiveDecimal(const char*& p, const char* end, detail::PlainDecimal& number) {
    number = detail::scanPlainDecimal(p, end);
    p = number.end;
    return number.exact() && number.mantissa != 0;
}

// The bytes of a field the reader passes over, up to the comma or line feed after it; false when
// the bytes end first or it holds a quote (the record is then not a plain line).
bool skipField(const char*& p, const char* end) {
    for (; p != end && *p != ',' && *p != '\n'; ++p) {
        if (*p == '"')
            return false;
    }
    return p != end;
}

} // namespace

PlainPriceRowReader::PlainPriceRowReader(const PriceColumns& columns,
                                         const std::vector<int>& codeIndex)
    : m_codeIndex(codeIndex) {
    const int last = std::max({columns.code, columns.date, columns.close, columns.factor});
    m_fields.assign(static_cast<std::size_t>(last) + 1, Field::Other);
    m_fields[static_cast<std::size_t>(columns.code)] = Field::Code;
    m_fields[static_cast<std::size_t>(columns.date)] = Field::Date;
    m_fields[static_cast<std::size_t>(columns.close)] = Field::Close;
    m_fields[static_cast<std::size_t>(columns.factor)] = Field::Factor;
}

std::size_t PlainPriceRowReader::readLine(std::string_view bytes, PriceRowMemory& last,
                                          PriceRowValues& row) const {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (i > 0) {
            if (p == end || *p != ',')
                return 0;
            ++p;
        }
        const char* const field = p;
        switch (m_fields[i]) {
        case Field::Other:
            if (!skipField(p, end))
                return 0;
            break;
        case Field::Code:
            if (!takeDigits(p, end, 6))
                return 0;
            row.stock = last.code.index({field, 6}, m_codeIndex);
            if (row.stock < 0)
                return 0;
            break;
        case Field::Date:
            if (!takeDigits(p, end, 8))
                return 0;
            row.date = last.month.date({field, 8});
            if (row.date == 0)
                return 0;
            break;
        case Field::Close: {
            detail::PlainDecimal close;
            if (!takePositiveDecimal(p, end, close))
                return 0;
            row.close = close.value();
            break;
        }
        case Field::Factor: {
            detail::PlainDecimal factor;
            if (!takePositiveDecimal(p, end, factor))
                return 0;
            if (factor.mantissa != last.factorMantissa || factor.decimals != last.factorDecimals) {
                last.factorMantissa = factor.mantissa;
                last.factorDecimals = factor.decimals;
                last.factorValue = factor.value();
            }
            row.factor = last.factorValue;
            break;
        }
        }
    }
    // The line's end, after any further fields: LF or CRLF (the CR is not part of the last field).
    if (p != end && *p == ',') {
        const auto* lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (lineFeed == nullptr || std::memchr(p, '"', std::size_t(lineFeed - p)) != nullptr)
            return 0;
        p = lineFeed;
    } else if (p != end && *p == '\r') {
        ++p;
    }
    if (p == end || *p != '\n')
        return 0;
    return static_cast<std::size_t>(p + 1 - bytes.data());
}

} // namespace tamso
