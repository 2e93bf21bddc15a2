/*
 * Finds a fund's 1-based list row by its holder name, scanning the listed funds in order.
 */
#include "views/ranking/fundlocator.h"

#include "data/referencetables.h"

namespace tamso {

int listRowOfFund(const std::vector<FundSummary>& listed, const ReferenceTables& tables,
                  QStringView name) {
    // First match wins, so with duplicate names the earlier row is returned. An empty list gives
    // 0.
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (tables.holderName(listed[i].smID) == name)
            return int(i) + 1;
    return 0;
}

} // namespace tamso
