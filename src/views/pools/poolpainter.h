#pragma once

#include "grid/cellpaint.h"

class QPainter;
class QString;
class QWidget;
class QRect;

namespace tamso {

class GridView;
class ResultGrid;

// Width of a column once a capital bar is painted in it.
inline constexpr int kPoolBarColumnWidth = 170;

// The painter of the pool grid, also used by the money-flow view: poolCellStyle colours, column 0
// at 40, other columns widening to their widest text + 8, right alignment for headers holding
// "次数", "总" or "额", and capital bars with their amount in a 170-pixel column.
CellPainterOptions poolPainterOptions();

// Paints one cell with poolPainterOptions.
void paintPoolCell(ResultGrid& grid, int col, int row, const QRect& rect, CellState state,
                   QPainter& painter);

// Makes paintPoolCell the painter of a grid view.
void installPoolPainter(GridView& view);

// A grid view in the pools' look before its first fill: empty rows under one header row, painted
// by paintPoolCell.
GridView* makePoolStyleGrid(QWidget* parent, const QString& objectName);

} // namespace tamso
