#pragma once

#include "grid/cellpaint.h"
#include "grid/themecolors.h"

#include <QStringView>

namespace tamso {

// Text colour of a cell of the pool grid (and of the money-flow grids), by its column header and
// its text: the shared leading rules (代码 cyan, 名称 yellow, 买 red, 卖 cyan), then a percentage
// is cyan when negative and red otherwise, and anything else is plain.
TColor poolTextColor(QStringView header, QStringView text);

// The full style of a cell: poolTextColor, then the shared header, alignment and selection steps.
CellStyle poolCellStyle(const CellPaintInput& input);

} // namespace tamso
