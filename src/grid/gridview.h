#pragma once

#include "grid/cellpaint.h"
#include "grid/gridsort.h"

#include <QTableView>

#include <functional>
#include <vector>

class QAction;

namespace tamso {

class ResultGrid;
class ResultGridModel;
class GridHeaderView;

// Shows a ResultGrid. The fixed header row (fixedRows 1) is drawn by the horizontal header, so it
// stays in place while the body scrolls; while fixedRows is 0 the header is hidden and row 0 is
// shown as the first body row, painted like a data row.
//
// Settings shared by every result grid: row height 20, grid lines, whole-row single selection,
// fixed row heights (no sizing to contents, so large grids stay fast).
//
// Hooks:
// - setDrawCell: the view's painter, called for every visible cell, header cells included (with
//   state.fixed). Without one, cells are painted by paintResultCell with plain colours.
//   The painter may change column widths through the grid; the view applies them after the paint
//   (a change is only made when the width differs, so widths settle after one pass).
// - cellClicked: the user clicked a cell or moved the current row with the keyboard. A view
//   connects its click handler and may call it itself as well.
// - rowActivated: double-click or Enter on a data row (the views open details of the row).
// - currentRowChangedByUser: the user made another row current, whichever way (click, drag,
//   keys, wheel with keys); never emitted for a change the program makes. A view that shows the
//   current row's data elsewhere connects this one.
//
// The current row follows ResultGrid::currentRow in both directions.
class GridView : public QTableView {
    Q_OBJECT
public:
    // (grid, column, row, cell rectangle, state, painter); rows are grid rows (0 = header).
    using DrawCellFn =
        std::function<void(ResultGrid&, int, int, const QRect&, CellState, QPainter&)>;

    // Shows grid (not owned; it must outlive the view) or, when grid is null, a grid of its own
    // (grid()).
    explicit GridView(QWidget* parent = nullptr, ResultGrid* grid = nullptr);
    ~GridView() override;

    ResultGrid& grid() const { return *m_grid; }

    // Row 0 is the header row even while the grid has no data rows (fixedRows 0): an empty list
    // then shows its header and no body row, instead of the header as a selectable body row.
    void setHeaderAlwaysFixed(bool on);
    // Rows drawn by the header (0 or 1).
    int headerRows() const;

    void setDrawCell(DrawCellFn drawCell);
    // Lets the user drag column borders; the new widths go into the grid's colWidth.
    void setUserColumnSizing(bool enabled);

    // Column sorting: a click on a column title orders the body rows by that column
    // (nextSortState: largest first, then reversed, then the grid's own order again; also from
    // the context menu's 恢复默认顺序), with a mark in the title. Only the view's order changes:
    // the grid keeps its rows, so grid rows (the current row, a view's row data) stay valid and
    // the current row stays current. The order follows the grid: after a change of its rows the
    // rows are sorted again once control is back in the event loop.
    void setColumnSorting(bool enabled);
    bool columnSorting() const { return m_columnSorting; }
    const GridSortState& sortState() const { return m_sortState; }
    void setSortState(const GridSortState& state);
    // While paused the rows show in the grid's order (a fill that lets events run is writing
    // them); resuming sorts them again.
    void setSortPaused(bool paused);
    bool sortPaused() const { return m_sortPaused; }

    // Grid row of a body row of the table and back (differs by fixedRows and the sort order).
    int gridRowOf(int viewRow) const;
    int viewRowOf(int gridRow) const;
    // Rectangle of cell (col, gridRow) in viewport coordinates (header cells: header coordinates).
    QRect cellRect(int col, int gridRow) const;

    // Paints one cell through the installed painter; used by the delegate and the header.
    void paintGridCell(QPainter& painter, int col, int gridRow, const QRect& rect, CellState state);

signals:
    void cellClicked();
    void currentRowChangedByUser(int gridRow);
    // The user double-clicked a data row or pressed Enter on the current one.
    void rowActivated(int gridRow);
    void sortStateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void onStructureChanged();
    // Repaints what is on screen of grid rows first..last (the header for a header row).
    void repaintGridRows(int first, int last);
    void onCurrentRowChanged(int row);
    void scheduleColumnWidths();
    void applyColumnWidths();
    void applyCurrentRow();
    // Rebuilds the row order from the sort state; the selection follows its rows.
    void applySort();
    void scheduleSort();
    void onRowsChanged();

    ResultGrid* m_grid;
    ResultGridModel* m_model;
    GridHeaderView* m_header;
    DrawCellFn m_drawCell;
    bool m_userColumnSizing = false;
    bool m_headerAlwaysFixed = false;
    bool m_widthsPending = false;
    bool m_syncing = false;
    bool m_columnSorting = false;
    bool m_sortPaused = false;
    bool m_sortPending = false;
    GridSortState m_sortState;
    std::vector<int> m_rowOrder;      // body row -> grid row while sorted; empty: grid order
    std::vector<int> m_viewRowOfGrid; // grid row -> body row while sorted
    QAction* m_defaultOrderAction = nullptr;
};

// The painter of a plain list: every cell drawn by paintResultCell with options.
GridView::DrawCellFn resultCellPainter(CellPainterOptions options);

} // namespace tamso
