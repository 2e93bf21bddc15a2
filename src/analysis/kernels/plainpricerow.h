#pragma once

#include "analysis/kernels/repeatedfields.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tamso {

// The positions of the four columns of prices.csv.
struct PriceColumns {
    int code;
    int date;
    int close;
    int factor;
};

// What the price rows before left to reuse.
struct PriceRowMemory {
    RepeatedStockCode code;
    RepeatedMonth month;
    // The last factor the one-pass reader read (复权因子 stays the same for months): the same
    // digits give the same number without a division.
    std::uint64_t factorMantissa = 0; // 0: none yet
    std::size_t factorDecimals = 0;
    double factorValue = 0;
};

// A good price row.
struct PriceRowValues {
    int stock = 0; // index into the stocks
    int date = 0;  // yyyymmdd
    double close = 0;
    double factor = 0;
};

// Reads the price rows written plainly (each field its digits, nothing around them:
// "600000,20240102,7.23,13.8524"); see plainline.h.
class PlainPriceRowReader {
public:
    PlainPriceRowReader(const PriceColumns& columns, const std::vector<int>& codeIndex);

    // Reads the line bytes start with when it is a good row written plainly (a known code, a date
    // that exists, a close and a factor above 0) ending in a line feed: its values, and the bytes
    // it takes with its line feed. 0 for anything else. It never takes a row the field checks would
    // skip, and reads every number to the same bits (readNumber).
    std::size_t readLine(std::string_view bytes, PriceRowMemory& last, PriceRowValues& row) const;

private:
    enum class Field : unsigned char { Other, Code, Date, Close, Factor }; // Other: passed over
    std::vector<Field> m_fields; // the record's fields up to the last of the four
    const std::vector<int>& m_codeIndex;
};

} // namespace tamso
