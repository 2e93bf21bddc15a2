/*
 * Turns a grid into text for readers outside the client: TSV for the clipboard and CSV for files.
 * Each cell goes through exportCellText (row numbers and bar amounts as painted), then
 * neutralizeFormula, then the format's own escaping: flattening for TSV, quoting for CSV. Both
 * formats start with the trimmed header row and skip requested rows outside 1..rowCount-1.
 * encodeCsv turns the text into bytes before writeFileAtomically is called, so an encoding failure
 * leaves the file untouched.
 */
#include "grid/gridexport.h"

#include "data/atomicfile.h"
#include "data/textcodec.h"
#include "data/valueformat.h"
#include "grid/cellpaint.h"
#include "grid/resultgrid.h"

#include <QRegularExpression>

#include <stdexcept>

namespace tamso {

namespace {

bool isPlainNumber(const QString& text) {
    // Example: "-5.67%", "+.5e3" and "12." match; "-A1" and "=1+2" do not, and so are prefixed
    // later.
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?%?$)"));
    return number.match(text).hasMatch();
}

QString flattened(QString text) {
    // Tabs and line breaks would split a TSV cell or row, so each one becomes a single space and
    // the character count stays the same.
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

QString csvField(const QString& text) {
    // Quoting follows the CSV convention: a field holding a comma, a quote or a line break is
    // wrapped in quotes with inner quotes doubled, e.g. a"b,c becomes "a""b,c".
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString exportHeaderText(const ResultGrid& grid, int col) {
    // An empty comma-list item is stored as " "; a reader wants an empty title there.
    return grid.cell(col, 0).trimmed();
}

} // namespace

QString exportCellText(const ResultGrid& grid, int col, int row) {
    const QString text = displayText(grid.cell(col, 0), grid.cell(col, row), row);
    // A bar cell whose text is blank takes the amount from column 0's object of the same row, the
    // same value the painter writes beside the bar.
    if (col > 0 && grid.object(col, row) != 0 && text.trimmed().isEmpty())
        return amountTextFromObject(grid.object(0, row));
    return text;
}

QString neutralizeFormula(const QString& text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    // A leading tab or carriage return counts as risky too; in TSV the prefix is added before
    // flattening turns it into a space.
    const bool risky = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                       first == u'\t' || first == u'\r';
    if (risky && !isPlainNumber(text))
        return u'\'' + text;
    return text;
}

QString gridRowsAsTsv(const ResultGrid& grid, const QList<int>& rows) {
    QString out;
    auto addLine = [&](auto cellOf) {
        for (int c = 0; c < grid.colCount(); ++c) {
            if (c > 0)
                out += u'\t';
            out += flattened(neutralizeFormula(cellOf(c)));
        }
        out += u'\n';
    };
    addLine([&](int c) { return exportHeaderText(grid, c); });
    // Rows are written in the order given; duplicates repeat and out-of-range rows are dropped
    // without notice.
    for (int row : rows)
        if (row >= 1 && row < grid.rowCount())
            addLine([&](int c) { return exportCellText(grid, c, row); });
    return out;
}

QString gridAsCsv(const ResultGrid& grid) {
    QList<int> rows;
    // A grid without a fixed row holds its header only: row 0 is never data.
    for (int row = 1; row < grid.rowCount(); ++row)
        rows.append(row);
    return gridAsCsv(grid, rows);
}

QString gridAsCsv(const ResultGrid& grid, const QList<int>& rows) {
    QString out;
    auto addLine = [&](auto cellOf) {
        for (int c = 0; c < grid.colCount(); ++c) {
            if (c > 0)
                out += u',';
            out += csvField(neutralizeFormula(cellOf(c)));
        }
        // Every line, the last one included, ends in CRLF.
        out += QStringLiteral("\r\n");
    };
    addLine([&](int c) { return exportHeaderText(grid, c); });
    for (const int row : rows)
        if (row >= 1 && row < grid.rowCount())
            addLine([&](int c) { return exportCellText(grid, c, row); });
    return out;
}

QByteArray encodeCsv(const QString& csv, CsvEncoding encoding) {
    if (encoding == CsvEncoding::Utf8WithBom)
        return QByteArray("\xEF\xBB\xBF") + csv.toUtf8();
    // encodeGbk gives no value when a character has no GBK form, and that becomes the
    // invalid_argument exportGridWithDialog reports.
    const std::optional<QByteArray> gbk = encodeGbk(csv);
    if (!gbk)
        throw std::invalid_argument("the list holds characters that GBK cannot represent");
    return *gbk;
}

void exportGridCsv(const ResultGrid& grid, const QString& fileName, CsvEncoding encoding) {
    writeFileAtomically(fileName, encodeCsv(gridAsCsv(grid), encoding));
}

void exportGridCsv(const ResultGrid& grid, const QList<int>& rows, const QString& fileName,
                   CsvEncoding encoding) {
    writeFileAtomically(fileName, encodeCsv(gridAsCsv(grid, rows), encoding));
}

} // namespace tamso
