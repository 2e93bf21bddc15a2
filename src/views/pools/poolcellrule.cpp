/*
 * Picks a pool cell's text colour from its header and text, then hands that colour to the shared
 * cell-style step.
 */
#include "views/pools/poolcellrule.h"

#include "grid/colorrules.h"

namespace tamso {

TColor poolTextColor(QStringView header, QStringView text) {
    if (const auto leading = leadingTextColor(header, text))
        return *leading;
    // Any minus sign in a percentage text, as in "-1.50%", gives kFall.
    if (text.contains(u'%'))
        return text.contains(u'-') ? theme::kFall : theme::kRise;
    return theme::kText;
}

CellStyle poolCellStyle(const CellPaintInput& input) {
    return standardCellStyle(input, colorFromTColor(poolTextColor(input.header, input.text)));
}

} // namespace tamso
