#pragma once

#include "analysis/kernels/repeatedfields.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tamso {

// The positions of the columns of holders.csv.
struct HolderColumns {
    int code;
    int period;
    int announced;
    int name;
    int nature;
    int shares;
    int percent;
};

// What the holder rows before left to reuse: the ten or so rows of a list share their stock and
// dates.
struct HolderRowMemory {
    RepeatedStockCode code;
    RepeatedMonth period;
    RepeatedMonth announced;
};

// A holder row's fields as read.
struct HolderRowFields {
    int stock = 0; // index into the stocks
    int period = 0;
    int announced = 0;
    std::string_view name; // bytes of the read buffer, not checked to be UTF-8
    std::string_view nature;
    double shares = 0;
    double percent = 0;
};

// Reads the holder rows written plainly (dates and numbers their digits, no quotes, no blanks
// around a field); see plainline.h.
class PlainHolderRowReader {
public:
    PlainHolderRowReader(const HolderColumns& columns, const std::vector<int>& codeIndex);

    // Reads the line bytes start with when it is a row written plainly whose code is known, whose
    // dates exist, whose name is not empty and whose shares are above 0, ending in a line feed:
    // its fields, and the bytes it takes with its line feed. 0 for anything else. The numbers
    // read to the same bits as readNumber reads them.
    std::size_t readLine(std::string_view bytes, HolderRowMemory& last, HolderRowFields& row) const;

private:
    enum class Field : unsigned char {
        Other, // passed over
        Code,
        Period,
        Announced,
        Name,
        Nature,
        Shares,
        Percent
    };
    std::vector<Field> m_fields;
    const std::vector<int>& m_codeIndex;
};

} // namespace tamso
