/*
 * Keeps the result grid model as a sparse, ragged table of cells that grows only as far as cells
 * are written, with row and column counts that may be smaller than the storage. Every write goes
 * through cellForWrite, which checks the index against colCount x rowCount and enlarges storage.
 * Every read goes through findCell, which returns null beyond storage, so unwritten cells read as
 * empty text and object 0. Setters compare before writing and emit a signal only on a real change.
 * Count changes end with clampCurrentRow, so currentRow stays within fixedRows..rowCount-1.
 */
#include "grid/resultgrid.h"

#include <algorithm>
#include <stdexcept>

namespace tamso {

namespace {

// Zero is left out because splitCommaText cuts the list at the first zero before it looks for
// blanks.
bool isSeparatorBlank(QChar ch) {
    return ch.unicode() >= 1 && ch.unicode() <= 0x20;
}

[[noreturn]] void throwIndexError() {
    throw std::out_of_range("Grid index out of range");
}

} // namespace

QStringList splitCommaText(QStringView list) {
    // A zero character ends the list, as it would end a C string.
    if (const qsizetype zero = list.indexOf(QChar(0)); zero >= 0)
        list = list.left(zero);
    QStringList items;
    const qsizetype n = list.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isSeparatorBlank(list[i]))
            ++i;
    };
    skipBlanks();
    // Each pass takes one item, so blanks alone also separate items. Example: ` a, "b,""c" ,`
    // gives `a`, then `b,"c` (the comma and doubled quote kept inside the quotes), then an empty
    // item for the trailing comma. Likewise "a b" gives two items and "a,,b" gives a, an empty
    // item, then b.
    while (i < n) {
        QString item;
        if (list[i] == u'"') {
            // Quoted item: runs to the matching closing quote (or the end), "" stands for ".
            ++i;
            while (i < n) {
                if (list[i] == u'"') {
                    if (i + 1 < n && list[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && list[i] != u',' && !isSeparatorBlank(list[i]))
                ++i;
            item = list.mid(start, i - start).toString();
        }
        items.append(item);
        skipBlanks();
        if (i < n && list[i] == u',') {
            // Only a final comma needs this. After any other comma, the next pass makes the item,
            // even an empty one.
            if (i + 1 == n)
                items.append(QString()); // a list ending with a comma ends with an empty item
            ++i;
            skipBlanks();
        }
    }
    return items;
}

ResultGrid::ResultGrid(QObject* parent)
    : QObject(parent) {}

void ResultGrid::setColCount(int count) {
    count = std::max(count, 1);
    if (count == m_colCount)
        return;
    m_colCount = count;
    emit structureChanged();
}

void ResultGrid::setRowCount(int count) {
    count = std::max(count, 1);
    if (count == m_rowCount)
        return;
    // fixedRows must drop first: clampCurrentRow passes fixedRows and rowCount - 1 to std::clamp,
    // which needs low <= high. Example: lowering rowCount to 1 sets fixedRows 0 and currentRow 0.
    if (m_fixedRows >= count)
        m_fixedRows = count - 1;
    m_rowCount = count;
    clampCurrentRow();
    emit structureChanged();
}

void ResultGrid::setFixedRows(int count) {
    if (count < 0 || count >= m_rowCount)
        throw std::invalid_argument("Fixed row count must be less than row count");
    if (count == m_fixedRows)
        return;
    m_fixedRows = count;
    clampCurrentRow();
    emit structureChanged();
}

const ResultGrid::Cell* ResultGrid::findCell(int col, int row) const {
    if (row < 0 || col < 0 || std::size_t(row) >= m_cells.size())
        return nullptr;
    const auto& cells = m_cells[std::size_t(row)];
    if (std::size_t(col) >= cells.size())
        return nullptr;
    return &cells[std::size_t(col)];
}

ResultGrid::Cell& ResultGrid::cellForWrite(int col, int row) {
    if (col < 0 || row < 0 || col >= m_colCount || row >= m_rowCount)
        throwIndexError();
    // Rows and cells are enlarged only up to the written cell, so rows differ in length and
    // findCell checks both sizes.
    if (std::size_t(row) >= m_cells.size())
        m_cells.resize(std::size_t(row) + 1);
    auto& cells = m_cells[std::size_t(row)];
    if (std::size_t(col) >= cells.size())
        cells.resize(std::size_t(col) + 1);
    return cells[std::size_t(col)];
}

QString ResultGrid::cell(int col, int row) const {
    const Cell* cell = findCell(col, row);
    return cell ? cell->text : QString();
}

void ResultGrid::setCell(int col, int row, const QString& text) {
    Cell& cell = cellForWrite(col, row);
    if (cell.text == text)
        return;
    cell.text = text;
    if (row == 0)
        emit headerChanged();
    emit cellChanged(col, row);
}

qint32 ResultGrid::object(int col, int row) const {
    const Cell* cell = findCell(col, row);
    return cell ? cell->object : 0;
}

void ResultGrid::setObject(int col, int row, qint32 object) {
    Cell& cell = cellForWrite(col, row);
    if (cell.object == object)
        return;
    cell.object = object;
    emit cellChanged(col, row);
}

void ResultGrid::setRowTexts(int row, std::span<const QString> texts) {
    // Row 0 is the header, which has its own setter and signal.
    if (row <= 0 || texts.size() > std::size_t(m_colCount))
        throwIndexError();
    if (texts.empty())
        return;
    // After this call, row `row` holds at least texts.size() cells, so cells[c] below stays in
    // range.
    cellForWrite(int(texts.size()) - 1, row); // refuses a row outside; sizes the row's storage
    auto& cells = m_cells[std::size_t(row)];
    bool changed = false;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        if (cells[c].text == texts[c])
            continue;
        cells[c].text = texts[c];
        changed = true;
    }
    if (changed)
        emit rowsChanged(row, row);
}

void ResultGrid::setHeaderCommaText(QStringView list) {
    // The whole stored header row goes, objects included, and a cellChanged follows for every
    // column, even those no item reaches.
    if (!m_cells.empty())
        m_cells[0].clear();
    const QStringList items = splitCommaText(list);
    const int n = std::min<int>(int(items.size()), m_colCount);
    for (int k = 0; k < n; ++k) {
        Cell& cell = cellForWrite(k, 0);
        cell.text = items[k].isEmpty() ? QStringLiteral(" ") : items[k];
    }
    emit headerChanged();
    for (int k = 0; k < m_colCount; ++k)
        emit cellChanged(k, 0);
}

void ResultGrid::clearRow(int row) {
    if (row < 0 || row >= m_rowCount)
        throwIndexError();
    if (std::size_t(row) < m_cells.size())
        m_cells[std::size_t(row)].clear();
    if (row == 0)
        emit headerChanged();
    for (int c = 0; c < m_colCount; ++c)
        emit cellChanged(c, row);
}

void ResultGrid::clearRows(int first, int last) {
    if (first > last)
        return;
    if (first <= 0 || last >= m_rowCount)
        throwIndexError();
    // Rows beyond storage are already empty, so the loop stops at the storage end, while
    // rowsChanged still names the whole range.
    const std::size_t end = std::min(m_cells.size(), std::size_t(last) + 1);
    for (std::size_t r = std::size_t(first); r < end; ++r)
        m_cells[r].clear();
    emit rowsChanged(first, last);
}

void ResultGrid::setDefaultColWidth(int width) {
    if (width == m_defaultColWidth)
        return;
    m_defaultColWidth = width;
    // Only columns without their own width follow the default, so only they are told.
    for (int c = 0; c < m_colCount; ++c)
        if (std::size_t(c) >= m_colWidths.size() || m_colWidths[std::size_t(c)] == 0)
            emit colWidthChanged(c);
}

void ResultGrid::checkColumn(int col) const {
    if (col < 0 || col >= m_colCount)
        throwIndexError();
}

int ResultGrid::colWidth(int col) const {
    checkColumn(col);
    if (std::size_t(col) < m_colWidths.size() && m_colWidths[std::size_t(col)] > 0)
        return m_colWidths[std::size_t(col)];
    return m_defaultColWidth;
}

void ResultGrid::setColWidth(int col, int width) {
    checkColumn(col);
    width = std::max(width, 1);
    // This compares against the effective width, so setting a column to the current default stores
    // nothing and the column keeps following later default changes.
    if (colWidth(col) == width)
        return;
    if (std::size_t(col) >= m_colWidths.size())
        m_colWidths.resize(std::size_t(col) + 1, 0);
    m_colWidths[std::size_t(col)] = width;
    emit colWidthChanged(col);
}

void ResultGrid::setCurrentRow(int row) {
    // Example: with fixedRows 1 and rowCount 5, a request for row 0 becomes 1 and a request for
    // row 9 becomes 4.
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    if (row == m_currentRow)
        return;
    m_currentRow = row;
    emit currentRowChanged(row);
}

void ResultGrid::clampCurrentRow() {
    const int row = std::clamp(m_currentRow, m_fixedRows, m_rowCount - 1);
    if (row != m_currentRow) {
        m_currentRow = row;
        emit currentRowChanged(row);
    }
}

// Objects are cleared through setObject, so each nonzero one emits cellChanged. This runs before
// rowCount shrinks, so stored rows beyond the new count are cleared as well.
void resetGrid(ResultGrid& grid, int n) {
    const int rows = grid.rowCount();
    for (int c = 0; c < grid.colCount(); ++c)
        for (int r = 1; r < rows; ++r)
            if (grid.object(c, r) != 0)
                grid.setObject(c, r, 0);
    grid.setRowCount(std::max(n, 0) + 1);
    // setFixedRows(1) would throw when rowCount is 1. For n = 0, setRowCount has already lowered
    // fixedRows to 0.
    if (grid.rowCount() > 1)
        grid.setFixedRows(1);
}

} // namespace tamso

#include "moc_resultgrid.cpp"
