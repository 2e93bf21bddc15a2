/*
 * Finds the four price columns by name in prices.csv's header row.
 */
#include "analysis/read/pricerows.h"

namespace tamso {

PriceColumns priceColumns(const RawCsv& csv) {
    return {csv.column(u8"代码"), csv.column(u8"日期"), csv.column(u8"收盘"),
            csv.column(u8"复权因子")};
}

} // namespace tamso
