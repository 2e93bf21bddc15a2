/*
 * Sorts grid rows for the list views. nextSortState cycles a column's header clicks through
 * descending, ascending and unsorted. sortedGridRows builds a key once per data row through
 * cellSortKey, which reads a cell as painted, including bar amounts, and turns it into a number or
 * a trimmed text. Numbers come before texts and texts before empty cells in either direction, and
 * texts compare by locale-aware collation keys. The result is a permutation of grid rows
 * 1..rowCount-1.
 */
#include "grid/gridsort.h"

#include "data/valueformat.h"
#include "grid/cellpaint.h"
#include "grid/resultgrid.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

namespace tamso {

GridSortState nextSortState(const GridSortState& state, int column) {
    // A negative column, meaning no header, clears the sort.
    if (column < 0)
        return {};
    // Example: sorted by column 2 descending, a click on column 2 gives ascending, the next click
    // none, and a click on column 3 gives column 3 descending.
    if (state.column != column)
        return {column, Qt::DescendingOrder};
    if (state.order == Qt::DescendingOrder)
        return {column, Qt::AscendingOrder};
    return {};
}

CellSortKey cellSortKey(const ResultGrid& grid, int col, int row) {
    QString shown = displayText(grid.cell(col, 0), grid.cell(col, row), row);
    // Unlike export, the fallback here applies only when the shown text is empty, not merely
    // blank.
    if (col > 0 && shown.isEmpty() && grid.object(col, row) != 0)
        shown = amountTextFromObject(grid.object(0, row));
    CellSortKey key;
    key.number = valueOfDisplayedText(shown);
    // Text is kept only when no number could be read, so a cell has either a number or a text key.
    if (!key.number)
        key.text = shown.trimmed();
    return key;
}

const QCollator& listCollator() {
    static const QCollator collator = [] {
        // Chinese collation with numeric mode, so digit runs compare by value: "A2" sorts before
        // "A10".
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}

std::vector<int> sortedGridRows(const ResultGrid& grid, int col, Qt::SortOrder order) {
    // rowCount 0 or 1 gives no data rows; clamping keeps the vector size from going negative.
    const int count = std::max(grid.rowCount() - 1, 0);
    std::vector<int> rows(static_cast<std::size_t>(count));
    std::iota(rows.begin(), rows.end(), 1);
    // With fewer than two rows or a column out of range, the rows come back in grid order 1, 2, 3,
    // and so on.
    if (count < 2 || col < 0 || col >= grid.colCount())
        return rows;

    // Keys once per row; texts compared by their collation keys, not by collating each pair.
    struct Entry {
        int row;
        int rank; // 0 number, 1 text, 2 empty
        double number;
        std::optional<QCollatorSortKey> textKey;
    };
    const QCollator& collator = listCollator();
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    for (const int row : rows) {
        const CellSortKey key = cellSortKey(grid, col, row);
        if (key.number)
            entries.push_back({row, 0, *key.number, std::nullopt});
        else if (!key.text.isEmpty())
            entries.push_back({row, 1, 0, collator.sortKey(key.text)});
        else
            entries.push_back({row, 2, 0, std::nullopt});
    }
    const bool descending = order == Qt::DescendingOrder;
    // A stable sort keeps grid order among equal keys, so rows that tie stay in a repeatable
    // order.
    std::stable_sort(entries.begin(), entries.end(), [descending](const Entry& a, const Entry& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank; // kinds never swap with the direction; empties stay last
        if (a.rank == 0)
            return descending ? a.number > b.number : a.number < b.number;
        if (a.rank == 1) {
            const int c = a.textKey->compare(*b.textKey);
            return descending ? c > 0 : c < 0;
        }
        // Empty cells tie with each other and so keep grid order.
        return false;
    });
    for (std::size_t i = 0; i < entries.size(); ++i)
        rows[i] = entries[i].row;
    return rows;
}

} // namespace tamso
