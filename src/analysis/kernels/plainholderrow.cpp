/*
 * Reads a plainly written holders.csv line in one pass by handing plainline::readLine a callback
 * per field. The constructor maps column positions to field kinds once; any column not named
 * becomes Other and is passed over. The callback writes each taken field into row and reuses
 * last's code and dates across rows. If any field fails, the result is 0 and the line is left to
 * the general reader.
 */
#include "analysis/kernels/plainholderrow.h"

#include "analysis/kernels/plainline.h"

namespace tamso {

PlainHolderRowReader::PlainHolderRowReader(const HolderColumns& columns,
                                           const std::vector<int>& codeIndex)
    : m_fields(plainline::columnKinds<Field>({{columns.code, Field::Code},
                                              {columns.period, Field::Period},
                                              {columns.announced, Field::Announced},
                                              {columns.name, Field::Name},
                                              {columns.nature, Field::Nature},
                                              {columns.shares, Field::Shares},
                                              {columns.percent, Field::Percent}}))
    , m_codeIndex(codeIndex) {}

std::size_t PlainHolderRowReader::readLine(std::string_view bytes, HolderRowMemory& last,
                                           HolderRowFields& row) const {
    // row.name and row.nature are views of bytes, so they are only valid while the buffer lives.
    return plainline::readLine(bytes, m_fields, [&](Field field, const char*& p, const char* end) {
        detail::PlainDecimal number;
        switch (field) {
        case Field::Code:
            return plainline::takeStock(p, end, last.code, m_codeIndex, row.stock);
        case Field::Period:
            return plainline::takeDate(p, end, last.period, row.period);
        case Field::Announced:
            return plainline::takeDate(p, end, last.announced, row.announced);
        case Field::Name:
            // An empty name is refused here, even though takeText itself accepts empty text.
            return plainline::takeText(p, end, row.name) && !row.name.empty();
        case Field::Nature:
            return plainline::takeText(p, end, row.nature);
        case Field::Shares:
            // A mantissa of 0 means the shares read as zero, which is refused. A percent of 0 is
            // still taken.
            if (!plainline::takeDecimal(p, end, number) || number.mantissa == 0)
                return false;
            row.shares = number.value();
            return true;
        case Field::Percent:
            if (!plainline::takeDecimal(p, end, number))
                return false;
            row.percent = number.value();
            return true;
        // readLine skips Other fields itself, so this case only ends the switch.
        case Field::Other:
            break;
        }
        return false;
    });
}

} // namespace tamso
