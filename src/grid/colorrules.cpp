/*
 * Picks a text colour from the first rule that matches; a header or text holding both 买 and 卖 gets
 * the buy colour, because 买 is tested first.
 */
#include "grid/colorrules.h"

namespace tamso {

std::optional<TColor> leadingTextColor(QStringView header, QStringView text) {
    if (header.contains(u"代码"))
        return theme::kFall;
    if (header.contains(u"名称"))
        return theme::kTitle;
    if (header.contains(u"买") || text.contains(u"买"))
        return theme::kRise;
    if (header.contains(u"卖") || text.contains(u"卖"))
        return theme::kFall;
    return std::nullopt;
}

} // namespace tamso
