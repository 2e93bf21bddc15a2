/*
 * Reads a plainly written prices.csv line in one pass through plainline::readLine, with a callback
 * that fills row field by field. The constructor fixes the field kind for each column position.
 * last carries the previous row's code, month and factor, so repeated bytes skip their parsing.
 * Any refused field, including a zero close or factor, returns 0 and leaves the line to the
 * general reader.
 */
#include "analysis/kernels/plainpricerow.h"

#include "analysis/kernels/plainline.h"

namespace tamso {

PlainPriceRowReader::PlainPriceRowReader(const PriceColumns& columns,
                                         const std::vector<int>& codeIndex)
    : m_fields(plainline::columnKinds<Field>({{columns.code, Field::Code},
                                              {columns.date, Field::Date},
                                              {columns.close, Field::Close},
                                              {columns.factor, Field::Factor}}))
    , m_codeIndex(codeIndex) {}

std::size_t PlainPriceRowReader::readLine(std::string_view bytes, PriceRowMemory& last,
                                          PriceRowValues& row) const {
    return plainline::readLine(bytes, m_fields, [&](Field field, const char*& p, const char* end) {
        detail::PlainDecimal number;
        switch (field) {
        case Field::Code:
            return plainline::takeStock(p, end, last.code, m_codeIndex, row.stock);
        case Field::Date:
            return plainline::takeDate(p, end, last.month, row.date);
        case Field::Close:
            if (!plainline::takeDecimal(p, end, number) || number.mantissa == 0)
                return false;
            row.close = number.value();
            return true;
        case Field::Factor:
            if (!plainline::takeDecimal(p, end, number) || number.mantissa == 0)
                return false;
            // The factor is cached by its digits: an equal mantissa and equal decimals give the
            // same double. For example, 13.8524 on many rows is converted only once. A mantissa of
            // 0 never gets this far, so the initial empty cache never matches.
            if (number.mantissa != last.factorMantissa || number.decimals != last.factorDecimals) {
                last.factorMantissa = number.mantissa;
                last.factorDecimals = number.decimals;
                last.factorValue = number.value();
            }
            row.factor = last.factorValue;
            return true;
        case Field::Other:
            break;
        }
        return false;
    });
}

} // namespace tamso
