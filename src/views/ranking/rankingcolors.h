#pragma once

#include "grid/cellpaint.h"
#include "grid/themecolors.h"

#include <QStringView>

namespace tamso {

// Text colour of a cell of the ranking view, by the first rule that applies:
//  1-4 the rules shared with the other views (code, name, buy, sell);
//  the view's own: a header holding "最大" or "平均持股" -> $DDDD00;
//  5 a text without "%" -> $DDDDDD; 6 a header holding "累计" or "占比" -> $DDDDDD;
//  7 a text holding "-" -> $DDDD00; 8 otherwise $0000DD.
TColor rankingTextColor(QStringView header, QStringView text);

// The full style of a cell: the text colour above with the steps every view shares (header row
// in yellow on the header's own background, right alignment, selection background).
CellStyle rankingCellStyle(const CellPaintInput& input);

// Options of paintResultCell for the three grids of the view (amount bars widen a column to 120).
CellPainterOptions rankingPainterOptions();

} // namespace tamso
