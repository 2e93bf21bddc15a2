/*
 * Picks the text colour of each ranking-view cell from its header and its text, then builds the
 * shared cell style and the painter options that the view's grids use.
 */
#include "views/ranking/rankingcolors.h"

#include "grid/colorrules.h"

namespace tamso {

TColor rankingTextColor(QStringView header, QStringView text) {
    if (const auto leading = leadingTextColor(header, text))
        return *leading;
    if (header.contains(u"最大") || header.contains(u"平均持股"))
        return theme::kFall;
    // Example: header 累计回报率 with text -3.2% passes this check and returns at the 累计 test below,
    // before the sign is looked at.
    if (!text.contains(u'%'))
        return theme::kText;
    if (header.contains(u"累计") || header.contains(u"占比"))
        return theme::kText;
    if (text.contains(u'-'))
        return theme::kFall;
    return theme::kRise;
}

CellStyle rankingCellStyle(const CellPaintInput& input) {
    return standardCellStyle(input, colorFromTColor(rankingTextColor(input.header, input.text)));
}

CellPainterOptions rankingPainterOptions() {
    CellPainterOptions options;
    options.style = rankingCellStyle;
    options.barColumnWidth = 120;
    return options;
}

} // namespace tamso
