#pragma once

#include "analysis/kernels/repeatedfields.h"
#include "analysis/rules/rawfields.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Readers of raw rows written plainly, as exports write them: fields of digits, texts without
// quotes or blanks around them, one line each. The big raw files are read a line at a time
// straight from the read buffer in one pass over its bytes, instead of being split into fields
// first; any other row, good or bad, is left to the CSV reader and the field checks, and these
// readers never take a row the checks would skip or read differently.
namespace tamso::plainline {

// Exactly n digits at p; moves p past them.
inline bool takeDigits(const char*& p, const char* end, std::size_t n) {
    if (static_cast<std::size_t>(end - p) < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!detail::isDigit(p[i]))
            return false;
    }
    p += n;
    return true;
}

// A known six-digit stock code: its stock's index. Moves p past it.
inline bool takeStock(const char*& p, const char* end, RepeatedStockCode& last,
                      const std::vector<int>& codeIndex, int& stock) {
    const char* const start = p;
    if (!takeDigits(p, end, 6))
        return false;
    stock = last.index({start, 6}, codeIndex);
    return stock >= 0;
}

// A YYYYMMDD date that exists. Moves p past it.
inline bool takeDate(const char*& p, const char* end, RepeatedMonth& last, int& date) {
    const char* const start = p;
    if (!takeDigits(p, end, 8))
        return false;
    date = last.date({start, 8});
    return date != 0;
}

// Digits with at most one point, at most 15 digits in all, read as readNumber reads them. Moves p
// past them.
inline bool takeDecimal(const char*& p, const char* end, detail::PlainDecimal& number) {
    number = detail::scanPlainDecimal(p, end);
    p = number.end;
    return number.exact();
}

// The first byte from p on that ends a field or makes a line not plain: a comma, a line feed, a
// carriage return or a quote; end when there is none. Sixteen bytes at a time where the processor
// allows: names are dozens of bytes.
inline const char* findFieldEnd(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i quote = _mm_set1_epi8('"');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, lineFeed)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, quote)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; p != end; ++p) {
        if (*p == ',' || *p == '\n' || *p == '\r' || *p == '"')
            return p;
    }
    return end;
}

// Text up to the comma or line end after it, without quotes, and without the blanks at either end
// that the checks trim. Moves p past it.
inline bool takeText(const char*& p, const char* end, std::string_view& text) {
    const char* const first = p;
    p = findFieldEnd(p, end);
    if (p != end && *p == '"')
        return false;
    text = std::string_view(first, static_cast<std::size_t>(p - first));
    return text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' &&
                            text.back() != '\t');
}

// A field passed over: up to the comma or line feed after it, without quotes or carriage returns.
// Moves p past it.
inline bool skipField(const char*& p, const char* end) {
    p = findFieldEnd(p, end);
    return p == end || (*p != '"' && *p != '\r');
}

// Reads the line bytes start with when each of its first fields.size() fields is taken by
// take(field, p, end), which reads the field at p and moves p past it (a field of Field{} is passed
// over), and the line ends in a line feed, maybe after more fields: the bytes the line takes with
// its line feed; 0 otherwise (fields missing, a quote, the bytes end first).
template <typename Field, typename TakeField>
std::size_t readLine(std::string_view bytes, const std::vector<Field>& fields, TakeField&& take) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            if (p == end || *p != ',')
                return 0;
            ++p;
        }
        if (fields[i] == Field{}) {
            if (!skipField(p, end))
                return 0;
        } else if (!take(fields[i], p, end)) {
            return 0;
        }
    }
    // LF or CRLF after the last field (the CR is not part of it), or further fields first.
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

// The kinds of a file's columns, by position, up to the last one a reader takes.
template <typename Field>
std::vector<Field> columnKinds(std::initializer_list<std::pair<int, Field>> columns) {
    int last = 0;
    for (const auto& [column, kind] : columns)
        last = std::max(last, column);
    std::vector<Field> kinds(static_cast<std::size_t>(last) + 1, Field{});
    for (const auto& [column, kind] : columns)
        kinds[static_cast<std::size_t>(column)] = kind;
    return kinds;
}

} // namespace tamso::plainline
