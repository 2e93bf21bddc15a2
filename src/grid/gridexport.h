#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

namespace tamso {

class ResultGrid;

// What a grid cell says to a reader outside the client: the text as painted (the row-number rule
// applied), and for an amount-bar cell without text the amount written beside the bar.
QString exportCellText(const ResultGrid& grid, int col, int row);

// Spreadsheets run a cell that begins with "=", "+", "-", "@", a tab or a carriage return as a
// formula; such a text gets a leading "'" unless it is a plain number (an optional trailing "%"
// allowed, so "-5.67%" stays as it is).
QString neutralizeFormula(const QString& text);

// Tab-separated text of the header row and the given grid rows (data rows, in the order given),
// one line each ending in "\n"; tabs and line breaks inside a cell become spaces. Cells pass
// neutralizeFormula, since the text is meant to be pasted into a spreadsheet.
QString gridRowsAsTsv(const ResultGrid& grid, const QList<int>& rows);

// CSV (RFC 4180, CRLF line ends) of the header row and every data row of the grid. A field
// holding a comma, a double quote or a line break is quoted. Cells pass neutralizeFormula.
QString gridAsCsv(const ResultGrid& grid);
// The same of the header row and the given data rows, in the order given (a sorted list's).
QString gridAsCsv(const ResultGrid& grid, const QList<int>& rows);

enum class CsvEncoding { Utf8WithBom, Gbk };

// The bytes of a CSV text. Throws std::invalid_argument when the text holds a character that
// GBK cannot represent.
QByteArray encodeCsv(const QString& csv, CsvEncoding encoding);

// Writes the whole grid as CSV to fileName, atomically: a failure leaves no partial file and the
// old file (if any) as it was. Throws FileWriteError, or std::invalid_argument (encodeCsv).
void exportGridCsv(const ResultGrid& grid, const QString& fileName, CsvEncoding encoding);
// The same with the given data rows, in the order given.
void exportGridCsv(const ResultGrid& grid, const QList<int>& rows, const QString& fileName,
                   CsvEncoding encoding);

} // namespace tamso
