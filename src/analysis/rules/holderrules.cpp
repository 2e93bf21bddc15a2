/*
 * Applies the holder-row rules: private-fund tests on nature and name, the manager name cut from a
 * holder name, and the first reason a row is not visible.
 */
#include "analysis/rules/holderrules.h"

#include "analysis/rules/announcementdate.h"
#include "analysis/rules/rawfields.h"

namespace tamso {

bool isPrivateNature(std::string_view nature) {
    return nature == std::string_view("私募基金");
}

bool nameSaysPrivate(std::string_view holderName) {
    return holderName.find(reinterpret_cast<const char*>(u8"私募")) != std::string_view::npos;
}

QString managerName(const QString& holderName) {
    qsizetype dash = -1;
    // The loop stops at the first dash, either the ASCII hyphen or the full-width U+FF0D, so later
    // dashes stay in nothing.
    for (qsizetype i = 0; i < holderName.size() && dash < 0; ++i) {
        if (holderName[i] == u'-' || holderName[i] == QChar(0xFF0D))
            dash = i;
    }
    return (dash < 0 ? holderName : holderName.left(dash)).trimmed();
}

const char* invisibilityReason(const HolderRow& row, int asOf, int lastIndexDay,
                               const StockPriceSummary& prices) {
    // The checks run in a fixed order and the first that fails names the reason. A row that is
    // both mistyped in the future and after the as-of date reports the former.
    if (!isAnnouncedInTime(row.announced, lastIndexDay))
        return "announced after the last index day";
    if (row.announced > asOf)
        return "announced after the as-of date";
    if (!isQuarterEnd(row.period))
        return "report date not a quarter end";
    if (row.period > asOf)
        return "report date after the as-of date";
    if (!prices.hasPriceBy(row.period))
        return "no price by the report date";
    return nullptr;
}

} // namespace tamso
