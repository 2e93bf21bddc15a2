#pragma once

#include <QCollator>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

namespace tamso {

class ResultGrid;

// The order a list is shown in: the view's own (column -1) or by one column's values.
struct GridSortState {
    int column = -1;
    Qt::SortOrder order = Qt::DescendingOrder;
    bool active() const { return column >= 0; }
    bool operator==(const GridSortState&) const = default;
};

// What a click on column title `column` makes of state: a new column sorts by it largest first
// (as lists of figures are read), a second click reverses that, a third returns the view's own
// order.
GridSortState nextSortState(const GridSortState& state, int column);

// The value a cell is ordered by: what it shows read back (valueOfDisplayedText) when that is a
// number, else its text; an empty cell has neither. The painters' rules decide what a cell
// shows: a " " under a "序号" title shows the row number, and a bar cell (col > 0 with an
// object) shows the amount of column 0's object.
struct CellSortKey {
    std::optional<double> number;
    QString text;
    bool empty() const { return !number && text.isEmpty(); }
};
CellSortKey cellSortKey(const ResultGrid& grid, int col, int row);

// The data rows 1..rowCount-1 of grid in the order of column `col`: numbers by value, texts in
// the collation's order (Chinese names by pinyin), numbers before texts; equal values keep the
// rows' own order, and empty cells come last in either direction.
std::vector<int> sortedGridRows(const ResultGrid& grid, int col, Qt::SortOrder order);

// The collation of texts in sorted lists (Chinese, by pinyin; digits by value).
const QCollator& listCollator();

} // namespace tamso
