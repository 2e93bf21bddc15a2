/*
 * Shows a ResultGrid in a QTableView: a table model whose row and column counts trail the grid, a
 * header that paints grid row 0, and a delegate that paints body cells, with both painters going
 * through paintGridCell. Grid signals drive the view: a structure change resyncs the model, cell
 * and row changes repaint and may schedule a re-sort, and width changes are applied on the next
 * event-loop turn. While sorted, m_rowOrder maps body rows to grid rows and m_viewRowOfGrid maps
 * back; gridRowOf and viewRowOf fall back to an offset of headerRows when these are empty.
 * m_syncing stops feedback loops between the grid's current row and the view's current index, and
 * between header resizes and grid widths.
 */
#include "grid/gridview.h"

#include "grid/gridactions.h"
#include "grid/resultgrid.h"
#include "grid/uilog.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace tamso {

namespace {
// One height for every body row and for the header, also the delegate's size hint, so rows are
// never sized to their contents.
constexpr int kRowHeight = 20;
} // namespace

// Table model over a ResultGrid: body rows are the grid rows below the fixed rows; the header
// row (while fixed) is the horizontal header's text.
class ResultGridModel : public QAbstractTableModel {
public:
    // Keeps references only: the grid and the view must outlive the model, which asks the view for
    // headerRows and the row mapping on every call.
    explicit ResultGridModel(ResultGrid& grid, const GridView& view)
        : QAbstractTableModel(nullptr)
        , m_grid(grid)
        , m_view(view) {}

    // The counts are the ones last announced to the view, so a change of the grid can be told
    // as rows inserted or removed after the grid has changed already.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_cols;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Body rows go through the view's mapping, so the sort order and the header offset both
        // apply; DisplayRole gives the cell text and UserRole the cell's object.
        const int row = m_view.gridRowOf(index.row());
        if (role == Qt::DisplayRole)
            return m_grid.cell(index.column(), row);
        if (role == Qt::UserRole)
            return m_grid.object(index.column(), row);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Row 0 is the header text only while the header shows it; with headerRows 0 it is an
        // ordinary body row and the header is hidden.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_view.headerRows() > 0)
            return m_grid.cell(section, 0);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // Follows a structure change of the grid: a change of the row count alone inserts or removes
    // rows (the view keeps its scroll position and selection); anything else resets.
    void followGrid() {
        // Example: a grid of 11 rows with headerRows 1 gives 10 body rows; if 8 were announced
        // before, rows 8..9 are inserted. A change of columns or header rows cannot be told as row
        // moves and resets instead.
        const int headerRows = m_view.headerRows();
        const int rows = std::max(m_grid.rowCount() - headerRows, 0);
        const int cols = m_grid.colCount();
        if (cols != m_cols || headerRows != m_headerRows) {
            beginResetModel();
            m_rows = rows;
            m_cols = cols;
            m_headerRows = headerRows;
            endResetModel();
        } else if (rows > m_rows) {
            beginInsertRows({}, m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows({}, rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
    }

    // Changes which grid row each body row shows (the row count stays): the selection and the
    // current index follow their grid rows.
    void reorderRows(const std::function<void()>& changeOrder) {
        // Each persistent index (selection, current index) is turned into its grid row before the
        // order changes and back into a body row afterwards, so selection and current row stay on
        // the same grid rows. changeOrder must not change the row count.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> gridRows;
        gridRows.reserve(std::size_t(before.size()));
        for (const QModelIndex& index : before)
            gridRows.push_back(m_view.gridRowOf(index.row()));
        changeOrder();
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after.append(index(m_view.viewRowOf(gridRows[std::size_t(k)]), before[k].column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    ResultGrid& m_grid;
    const GridView& m_view;
    int m_rows = 0;
    int m_cols = 0;
    // -1 never equals a real headerRows (0 or 1), so the first followGrid always resets the model.
    int m_headerRows = -1;
};

// Header that paints its sections through the grid's painter with the "fixed" state, over the
// style's own header background.
class GridHeaderView : public QHeaderView {
public:
    explicit GridHeaderView(GridView* view)
        : QHeaderView(Qt::Horizontal, view)
        , m_view(view) {}

protected:
    // The style draws only the section background (its text is cleared); the title itself comes
    // from the grid's painter as row 0 in the fixed state.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid())
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
        // The cell proper excludes the section's right and bottom border line, like a body cell.
        const QRect cell(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1);
        m_view->paintGridCell(*painter, logicalIndex, 0, cell, CellState{false, false, true});
        const GridSortState& sort = m_view->sortState();
        if (sort.column == logicalIndex)
            paintSortMark(*painter, cell, logicalIndex, sort.order);
    }

private:
    // A small triangle at the title's right end, pointing up for ascending and down for
    // descending; the column is widened so it never covers the title.
    void paintSortMark(QPainter& painter, const QRect& cell, int col, Qt::SortOrder order) const {
        ResultGrid& grid = m_view->grid();
        // Example: a title 40 px wide needs 40 + 8 + 12 = 60 px; a narrower column is widened in
        // the grid, whose colWidthChanged lets the view resize the section after this paint, not
        // inside it.
        const int titleWidth = painter.fontMetrics().horizontalAdvance(grid.cell(col, 0));
        if (grid.colWidth(col) < titleWidth + 8 + kSortMarkRoom)
            grid.setColWidth(col, titleWidth + 8 + kSortMarkRoom);
        // The triangle spans 7 px and ends 4 px inside the cell's right edge; ascending puts its
        // tip above the middle, descending below.
        const int right = cell.right() - 4;
        const int middle = cell.top() + cell.height() / 2;
        const QPolygon triangle =
            order == Qt::AscendingOrder
                ? QPolygon({QPoint(right - 7, middle + 2), QPoint(right, middle + 2),
                            QPoint(right - 4, middle - 3)})
                : QPolygon({QPoint(right - 7, middle - 2), QPoint(right, middle - 2),
                            QPoint(right - 4, middle + 3)});
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colorFromTColor(theme::kTitle));
        painter.drawPolygon(triangle);
        painter.restore();
    }

    static constexpr int kSortMarkRoom = 12;
    GridView* m_view;
};

namespace {

class GridCellDelegate : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(GridView* view)
        : QStyledItemDelegate(view)
        , m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        CellState state;
        // Body cells are never painted in the fixed state; the row is mapped to its grid row so
        // the painter sees grid rows as the header does.
        state.selected = option.state.testFlag(QStyle::State_Selected);
        // The whole current row carries the focus mark, not only the current cell.
        state.focused = m_view->hasFocus() && index.row() == m_view->currentIndex().row();
        state.fixed = false;
        m_view->paintGridCell(*painter, index.column(), m_view->gridRowOf(index.row()), option.rect,
                              state);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // A constant hint keeps row heights independent of cell contents.
        return {64, kRowHeight};
    }

private:
    GridView* m_view;
};

} // namespace

// With a null grid the view creates one parented to itself; the model is created parentless and
// given the view as parent below, so it is deleted with the view.
GridView::GridView(QWidget* parent, ResultGrid* grid)
    : QTableView(parent)
    , m_grid(grid ? grid : new ResultGrid(this))
    , m_model(new ResultGridModel(*m_grid, *this))
    , m_header(new GridHeaderView(this)) {
    m_model->setParent(this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new GridCellDelegate(this));

    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected (Shift, Ctrl) for copying; the current row stays the one a
    // view shows details of.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The vertical header is hidden but still sets every row to kRowHeight, with no resizing.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kRowHeight);

    // Titles become clickable only through setColumnSorting and resizable only through
    // setUserColumnSizing.
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    m_header->setMinimumSectionSize(1);
    m_header->setDefaultSectionSize(m_grid->defaultColWidth());
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setStretchLastSection(false);
    m_header->setFixedHeight(kRowHeight);

    connect(m_header, &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        // Only resizes made by the user, while sizing is enabled, are written into the grid;
        // m_syncing skips resizes made by applyColumnWidths, so a width taken from the grid is not
        // written back to it.
        if (m_syncing || !m_userColumnSizing || col >= m_grid->colCount())
            return;
        m_syncing = true;
        m_grid->setColWidth(col, width);
        m_syncing = false;
    });
    connect(this, &QAbstractItemView::clicked, this, [this] { emit cellClicked(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated(gridRowOf(index.row()));
    });

    connect(m_grid, &ResultGrid::structureChanged, this, &GridView::onStructureChanged);
    // A changed cell may move its row under the current sort, so a re-sort is scheduled as well as
    // the repaint.
    connect(m_grid, &ResultGrid::cellChanged, this, [this](int, int row) {
        repaintGridRows(row, row);
        onRowsChanged();
    });
    connect(m_grid, &ResultGrid::rowsChanged, this, [this](int first, int last) {
        repaintGridRows(first, last);
        onRowsChanged();
    });
    connect(m_grid, &ResultGrid::headerChanged, this, [this] { m_header->viewport()->update(); });
    connect(m_grid, &ResultGrid::colWidthChanged, this, [this] { scheduleColumnWidths(); });
    connect(m_grid, &ResultGrid::currentRowChanged, this, &GridView::onCurrentRowChanged);

    installGridExportActions(this);
    // Sizes the model and header to the grid as it is at construction.
    onStructureChanged();
}

GridView::~GridView() = default;

// The delegate draws the focus mark across the current row only while the view has focus, so the
// whole viewport repaints on gaining and losing it.
void GridView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update(); // the focus mark spans the current row
}

void GridView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update();
}

void GridView::setHeaderAlwaysFixed(bool on) {
    if (m_headerAlwaysFixed == on)
        return;
    m_headerAlwaysFixed = on;
    // headerRows changes the model's row count and the header's visibility, so the structure is
    // applied again.
    onStructureChanged();
}

int GridView::headerRows() const {
    return m_headerAlwaysFixed ? 1 : m_grid->fixedRows();
}

void GridView::setDrawCell(DrawCellFn drawCell) {
    m_drawCell = std::move(drawCell);
    viewport()->update();
    m_header->viewport()->update();
}

void GridView::setUserColumnSizing(bool enabled) {
    m_userColumnSizing = enabled;
    m_header->setSectionResizeMode(enabled ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// Example: unsorted with headerRows 1, body row 0 is grid row 1; while sorted, a row outside the
// order falls back to the same offset.
int GridView::gridRowOf(int viewRow) const {
    if (viewRow >= 0 && viewRow < int(m_rowOrder.size()))
        return m_rowOrder[std::size_t(viewRow)];
    return viewRow + headerRows();
}

// The inverse map has an entry for every grid row up to the last data row; grid row 0 (the header)
// stays -1. Unsorted, grid row 3 with headerRows 1 is body row 2.
int GridView::viewRowOf(int gridRow) const {
    if (gridRow >= 0 && gridRow < int(m_viewRowOfGrid.size()))
        return m_viewRowOfGrid[std::size_t(gridRow)];
    return gridRow - headerRows();
}

void GridView::setColumnSorting(bool enabled) {
    if (m_columnSorting == enabled)
        return;
    m_columnSorting = enabled;
    m_header->setSectionsClickable(enabled);
    // The action and the click handler are created on the first enable and kept; the handler
    // checks m_columnSorting because its connection stays after sorting is turned off.
    if (enabled && !m_defaultOrderAction) {
        m_defaultOrderAction = new QAction(QStringLiteral("恢复默认顺序"), this);
        m_defaultOrderAction->setObjectName(QStringLiteral("defaultOrderAction"));
        m_defaultOrderAction->setEnabled(false);
        connect(m_defaultOrderAction, &QAction::triggered, this,
                [this] { setSortState(GridSortState{}); });
        connect(m_header, &QHeaderView::sectionClicked, this, [this](int col) {
            if (!m_columnSorting)
                return;
            // The current row usually moves under a new order, so it is scrolled back into view.
            setSortState(nextSortState(m_sortState, col));
            const QModelIndex current = currentIndex();
            if (current.isValid())
                scrollTo(current);
        });
        addAction(m_defaultOrderAction);
    }
    if (m_defaultOrderAction)
        m_defaultOrderAction->setVisible(enabled);
    if (!enabled)
        setSortState(GridSortState{});
}

void GridView::setSortState(const GridSortState& state) {
    // An equal state returns without a signal; the default-order action is enabled only while a
    // column sort is active.
    if (state == m_sortState)
        return;
    m_sortState = state;
    if (m_defaultOrderAction)
        m_defaultOrderAction->setEnabled(state.active());
    applySort();
    m_header->viewport()->update();
    emit sortStateChanged();
}

void GridView::setSortPaused(bool paused) {
    if (m_sortPaused == paused)
        return;
    m_sortPaused = paused;
    // A paused sort yields an empty order, which is the grid's order; resuming computes the sorted
    // order again.
    applySort();
}

void GridView::onRowsChanged() {
    if (m_sortState.active() && !m_sortPaused)
        scheduleSort();
}

void GridView::scheduleSort() {
    // A fill writes many cells: they are sorted once, after it.
    if (m_sortPending)
        return;
    m_sortPending = true;
    QTimer::singleShot(0, this, [this] {
        m_sortPending = false;
        applySort();
    });
}

void GridView::applySort() {
    std::vector<int> order;
    // Rows are sorted only with exactly one header row and when the model's count already matches
    // the grid's data rows; otherwise the order stays empty and the view shows grid order.
    const bool sortable = m_sortState.active() && !m_sortPaused && headerRows() == 1 &&
                          m_model->rowCount() == m_grid->rowCount() - 1;
    if (sortable)
        order = sortedGridRows(*m_grid, m_sortState.column, m_sortState.order);
    if (order == m_rowOrder)
        return;
    // A sort that leaves every row in place needs no order of its own.
    bool identity = true;
    // Example: an order {1, 2, 3} for body rows 0..2 is the grid order, so it is cleared and the
    // offset mapping and range repaints apply again.
    for (std::size_t i = 0; i < order.size() && identity; ++i)
        identity = order[i] == int(i) + 1;
    if (identity)
        order.clear();
    if (order == m_rowOrder)
        return;
    // m_syncing is raised while rows move so currentChanged does not write the moved current index
    // back to the grid; the previous value is restored rather than cleared, so a caller that had
    // it set keeps it set.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    m_model->reorderRows([this, &order] {
        m_rowOrder = std::move(order);
        // One entry per grid row (body rows plus the header row); the header row's entry stays -1.
        m_viewRowOfGrid.assign(m_rowOrder.empty() ? 0 : m_rowOrder.size() + 1, -1);
        for (std::size_t v = 0; v < m_rowOrder.size(); ++v)
            m_viewRowOfGrid[std::size_t(m_rowOrder[v])] = int(v);
    });
    m_syncing = wasSyncing;
    viewport()->update();
}

QRect GridView::cellRect(int col, int gridRow) const {
    // Header cells are in header coordinates; both kinds of rectangle exclude the right and bottom
    // grid line, so header and body painters get the same cell area.
    if (gridRow < headerRows())
        return {m_header->sectionViewportPosition(col), 0, m_header->sectionSize(col) - 1,
                m_header->height() - 1};
    QRect rect = visualRect(m_model->index(viewRowOf(gridRow), col));
    if (showGrid())
        rect.adjust(0, 0, -1, -1);
    return rect;
}

void GridView::paintGridCell(QPainter& painter, int col, int gridRow, const QRect& rect,
                             CellState state) {
    painter.save();
    // The guard restores the painter even when the cell painter throws; the clip includes the
    // border line so a painter may draw on it but not beyond.
    const auto restore = qScopeGuard([&painter] { painter.restore(); });
    painter.setFont(font());
    painter.setPen(QPen(colorFromTColor(theme::kBarOutline)));
    painter.setBrush(Qt::NoBrush);
    painter.setClipRect(rect.adjusted(0, 0, 1, 1), Qt::IntersectClip);
    try {
        if (m_drawCell)
            m_drawCell(*m_grid, col, gridRow, rect, state, painter);
        else
            paintResultCell(*m_grid, col, gridRow, rect, state, painter, {});
    } catch (const std::exception& error) {
        // One cell that cannot be painted stays blank; the rest of the grid is painted.
        qCWarning(lcUi) << "grid" << objectName() << "cell" << col << gridRow
                        << "not painted:" << error.what();
    }
}

void GridView::repaintGridRows(int first, int last) {
    // Example: unsorted, first 0 last 5 with headerRows 1 repaints the header, then grid rows
    // 1..5, which are body rows 0..4, as one strip.
    if (!m_rowOrder.empty()) {
        // Sorted rows are not contiguous on screen; only the visible ones repaint anyway.
        m_header->viewport()->update();
        viewport()->update();
        return;
    }
    if (first < headerRows()) {
        m_header->viewport()->update();
        first = headerRows();
    }
    if (first > last)
        return;
    // Only rows on screen need a repaint: a fill then repaints once per visible row, not once
    // per row of the whole list.
    const int top = rowViewportPosition(viewRowOf(first));
    const int lastView = viewRowOf(last);
    const int bottom = rowViewportPosition(lastView) + rowHeight(lastView);
    // A strip wholly above or below the viewport needs no repaint.
    if (bottom <= 0 || top >= viewport()->height() || bottom <= top)
        return;
    viewport()->update(0, top, viewport()->width(), bottom - top);
}

void GridView::onStructureChanged() {
    // The old order is dropped through reorderRows before followGrid changes counts, so persistent
    // indexes are mapped back to grid order while they still match; m_syncing keeps the reset from
    // changing the grid's current row.
    m_syncing = true;
    if (!m_rowOrder.empty()) {
        // The order was for the old rows: grid order until the new ones are sorted.
        m_model->reorderRows([this] {
            m_rowOrder.clear();
            m_viewRowOfGrid.clear();
        });
    }
    m_model->followGrid();
    m_header->setVisible(headerRows() > 0);
    m_syncing = false;
    // Widths and the current row are applied after m_syncing is cleared, since applyCurrentRow
    // does nothing while it is set.
    applyColumnWidths();
    applyCurrentRow();
    if (m_sortState.active() && !m_sortPaused)
        scheduleSort();
}

void GridView::onCurrentRowChanged(int) {
    applyCurrentRow();
}

// Grid to view: a current row without a body row (the header row gives -1) changes nothing, and a
// row that is already current and selected is left alone so an extended selection is not cleared;
// the current column is kept.
void GridView::applyCurrentRow() {
    if (m_syncing)
        return;
    const int viewRow = viewRowOf(m_grid->currentRow());
    if (viewRow < 0 || viewRow >= m_model->rowCount())
        return;
    const QModelIndex target = m_model->index(viewRow, std::max(currentIndex().column(), 0));
    if (currentIndex().row() == viewRow && selectionModel()->isRowSelected(viewRow, {}))
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    m_syncing = false;
}

// View to grid: only changes not made by the program reach the grid and emit
// currentRowChangedByUser.
void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    m_syncing = true;
    m_grid->setCurrentRow(gridRowOf(current.row()));
    m_syncing = false;
    emit currentRowChangedByUser(m_grid->currentRow());
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid() && receivers(SIGNAL(rowActivated(int))) > 0) {
        emit rowActivated(gridRowOf(currentIndex().row()));
        event->accept();
        return;
    }
    const int before = m_grid->currentRow();
    QTableView::keyPressEvent(event);
    if (m_grid->currentRow() != before)
        emit cellClicked();
}

void GridView::scheduleColumnWidths() {
    // Painters set widths while painting; resizing sections there would repaint inside the
    // paint, so the widths are applied once control is back in the event loop.
    if (m_widthsPending)
        return;
    m_widthsPending = true;
    QTimer::singleShot(0, this, [this] {
        m_widthsPending = false;
        applyColumnWidths();
    });
}

void GridView::applyColumnWidths() {
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // Only sections whose size differs are resized, so widths settle after one pass; m_syncing
    // keeps sectionResized from writing these back.
    for (int c = 0; c < m_grid->colCount(); ++c)
        if (m_header->sectionSize(c) != m_grid->colWidth(c))
            m_header->resizeSection(c, m_grid->colWidth(c));
    m_syncing = wasSyncing;
}

GridView::DrawCellFn resultCellPainter(CellPainterOptions options) {
    // The options are moved into the painter and kept with it for every call.
    return [options = std::move(options)](ResultGrid& grid, int col, int row, const QRect& rect,
                                          CellState state, QPainter& painter) {
        paintResultCell(grid, col, row, rect, state, painter, options);
    };
}

} // namespace tamso

#include "moc_gridview.cpp"
