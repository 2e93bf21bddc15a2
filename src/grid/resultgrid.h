#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

namespace tamso {

// Splits a comma list the way the header row of a result grid is set from one:
// an item ends at a comma; characters U+0001..U+0020 also end an item and runs of them around an
// item are skipped; an item starting with a double quote runs to the matching closing quote
// (commas and spaces included, "" inside stands for one "); a list ending with a comma ends with
// an empty item. An empty list gives no items.
QStringList splitCommaText(QStringView list);

// The grid model of every view: a table of cell texts with one 32-bit object per cell, header row
// 0, and the fixed-row rule. No widgets; GridView shows it.
//
// A new grid has 5 columns, 5 rows, fixedRows 1 and current row 1; views set colCount before
// the header row and rowCount (or resetGrid) before a fill.
//
// Rules the views rely on:
// - colCount and rowCount are at least 1 (a lower value counts as 1).
// - Lowering rowCount keeps the cells of the rows beyond it; they show again when it grows.
// - fixedRows is 0 or 1 and always less than rowCount: setFixedRows refuses other values with
//   std::invalid_argument("Fixed row count must be less than row count"); lowering rowCount to
//   fixedRows or below first lowers fixedRows to the new rowCount - 1.
// - colWidth of a column never set is defaultColWidth (64). A column index outside
//   0..colCount-1 is refused with std::out_of_range("Grid index out of range").
// - cell are read anywhere (outside the grid: empty text, object 0); writing a cell outside
//   colCount x rowCount is refused with std::out_of_range("Grid index out of range").
// - currentRow is the selected data row: kept within fixedRows..rowCount-1.
//
// Signals let a view follow the model; a fill of many cells emits one cellChanged per write, so
// listeners should coalesce (GridView does). A fill that writes whole rows with setRowTexts emits
// one rowsChanged per row instead.
class ResultGrid : public QObject {
    Q_OBJECT
public:
    explicit ResultGrid(QObject* parent = nullptr);

    int colCount() const { return m_colCount; }
    void setColCount(int count);
    int rowCount() const { return m_rowCount; }
    void setRowCount(int count);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // 0 means "no object". Painters that show an amount read it as unsigned.
    qint32 object(int col, int row) const;
    void setObject(int col, int row, qint32 object);

    // Writes texts[k] into column k of data row `row` (k from 0) and emits one rowsChanged when
    // any of them changed, instead of one cellChanged per cell. Refuses row 0, a row outside the
    // grid and more texts than columns with std::out_of_range, before anything is written.
    void setRowTexts(int row, std::span<const QString> texts);

    // Header row from a comma list (splitCommaText): the row is emptied, item k goes to column k,
    // an empty item becomes " ", items beyond colCount are dropped.
    void setHeaderCommaText(QStringView list);
    // Empties every cell of row r, texts and objects.
    void clearRow(int row);
    // Empties every cell of data rows first..last (1 <= first, last < rowCount) with one
    // rowsChanged instead of one cellChanged per cell; an empty range does nothing.
    void clearRows(int first, int last);

    int defaultColWidth() const { return m_defaultColWidth; }
    void setDefaultColWidth(int width);
    int colWidth(int col) const;
    // Emits colWidthChanged only when the width differs, so a painter may call it on every paint.
    void setColWidth(int col, int width);

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

signals:
    void cellChanged(int col, int row);
    // Several cells of data rows first..last changed at once (setRowTexts, clearRows).
    void rowsChanged(int first, int last);
    // colCount, rowCount or fixedRows changed (also the header row, which moves with fixedRows).
    void structureChanged();
    void headerChanged();
    void colWidthChanged(int col);
    void currentRowChanged(int row);

private:
    struct Cell {
        QString text;
        qint32 object = 0;
    };
    const Cell* findCell(int col, int row) const;
    Cell& cellForWrite(int col, int row);
    void checkColumn(int col) const;
    void clampCurrentRow();

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_currentRow = 1;
    // Storage outlives the counts: rows and columns beyond them are kept.
    std::vector<std::vector<Cell>> m_cells;
    std::vector<int> m_colWidths; // 0 = not set (defaultColWidth)
};

// Prepares a grid for a fill of n data rows: clears the objects of rows 1..rowCount-1 (rowCount
// on entry, every column; texts and header untouched), sets rowCount to n + 1 and, when that is
// more than 1, fixedRows to 1.
void resetGrid(ResultGrid& grid, int n);

} // namespace tamso
