#include "views/pools/poolcellrule.h"

#include "grid/colorrules.h"

namespace tamso {

TColor PoolTextColor(QStringView header, QStringView text) {
    if (const auto leading = LeadingTextColor(header, text))
        return *leading;
    if (text.contains(u'%'))
        return text.contains(u'-') ? theme::kFall : theme::kRise;
    return theme::kText;
}

CellStyle PoolCellStyle(const CellPaintInput& input) {
    return StandardCellStyle(input, ColorFromTColor(PoolTextColor(input.header, input.text)));
}

} // namespace tamso
