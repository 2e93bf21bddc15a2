/*
 * Converts a CSV file into a table file: the first row names the columns and each later row
 * becomes a table row. runTable first pulls every --index option out of the arguments, then parses
 * the rest, reads the CSV and checks that every row has as many fields as the header. Each header
 * cell gives a column name and, when parseHeaderCell recognises a type suffix, the column's type;
 * otherwise inferType scans the column's values. Rows are then converted cell by cell to their
 * column's type and handed to a TableFileWriter, which is finished last.
 */
#include "arguments.h"
#include "command.h"
#include "csvreader.h"

#include "platform/tablefile.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace tamso {

namespace {

// Base 10 on the trimmed text, so " 42 " parses while "0x2A" and "1.0" do not.
bool parseInteger(const QString& text, qint64& value) {
    bool ok = false;
    value = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

// Text that parses but comes out infinite or NaN is refused, so every real accepted here is
// finite.
bool parseReal(const QString& text, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

struct HeaderCell {
    QString name;
    bool typed = false;
    ColumnType type = ColumnType::Text;
};

// "name:int", "name:real" or "name:text" fixes the type; any other cell is the name alone.
HeaderCell parseHeaderCell(const QString& cell) {
    HeaderCell header{cell.trimmed()};
    // Only the last colon counts: "a:b:int" gives the name "a:b" of type Integer, while
    // "price:money" keeps its whole text as an untyped name.
    const qsizetype colon = header.name.lastIndexOf(u':');
    if (colon < 0)
        return header;
    const QString suffix = header.name.mid(colon + 1).trimmed().toLower();
    static const std::pair<const char*, ColumnType> kTypes[] = {
        {"int", ColumnType::Integer}, {"real", ColumnType::Real}, {"text", ColumnType::Text}};
    for (const auto& [word, type] : kTypes) {
        if (suffix == QLatin1String(word)) {
            header.name = header.name.left(colon).trimmed();
            header.typed = true;
            header.type = type;
        }
    }
    return header;
}

// A column whose every non-empty value is an integer holds integers; one whose values are all
// numbers holds reals; anything else is text.
ColumnType inferType(const std::vector<CsvRow>& rows, int column) {
    bool allIntegers = true;
    bool allNumbers = true;
    // Row 0 is the header, so the scan starts at 1; blank cells are skipped and vote for no type,
    // so a column of only blank cells comes out Integer.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const QString& text = rows[r].fields[column];
        if (text.trimmed().isEmpty())
            continue;
        qint64 integer = 0;
        double real = 0;
        if (!parseInteger(text, integer))
            allIntegers = false;
        if (!parseReal(text, real))
            allNumbers = false;
    }
    // An integer also parses as a real, so both flags are kept: "3", "", "4.5" gives Real, and
    // "3", "x" gives Text.
    return allIntegers && allNumbers ? ColumnType::Integer
           : allNumbers              ? ColumnType::Real
                                     : ColumnType::Text;
}

} // namespace

int runTable(const QStringList& arguments) {
    // --index may be given several times, which the common parser does not keep: take it first.
    QStringList rest;
    QStringList indexColumns;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Both "--index col" and "--index=col" are collected in order; "--index=" is eight
        // characters, hence mid(8).
        if (arguments[i] == u"--index") {
            if (i + 1 >= arguments.size())
                throw UsageError("option --index needs a value");
            indexColumns.append(arguments[++i]);
        } else if (arguments[i].startsWith(u"--index=")) {
            indexColumns.append(arguments[i].mid(8));
        } else {
            rest.append(arguments[i]);
        }
    }
    const Arguments parsed = parseArguments(rest, {QStringLiteral("name")}, {}, 2, 2);
    if (!parsed.has(QStringLiteral("name")))
        throw UsageError("option --name is required");
    const QString& csv = parsed.positional[0];
    const QString& out = parsed.positional[1];
    const QString tableName = parsed.value(QStringLiteral("name"), QString());

    const std::vector<CsvRow> rows = readCsvFile(csv);
    if (rows.empty())
        throw std::runtime_error(csv.toStdString() + ": no header row");
    // The header row fixes the column count; the loop then checks every row against it, the header
    // included.
    const int columnCount = static_cast<int>(rows[0].fields.size());
    for (const CsvRow& row : rows) {
        if (row.fields.size() != columnCount)
            failAtCsvLine(csv, row.line,
                          QStringLiteral("expected %1 fields, found %2")
                              .arg(columnCount)
                              .arg(row.fields.size()));
    }

    std::vector<TableColumn> columns;
    QSet<QString> seen;
    for (int c = 0; c < columnCount; ++c) {
        const HeaderCell header = parseHeaderCell(rows[0].fields[c]);
        if (header.name.isEmpty())
            failAtCsvLine(csv, rows[0].line, QStringLiteral("column %1 has no name").arg(c + 1));
        // Names are compared lower-cased, so "Price" and "price" count as the same column.
        if (seen.contains(header.name.toLower()))
            failAtCsvLine(csv, rows[0].line,
                          QStringLiteral("column \"%1\" appears twice").arg(header.name));
        seen.insert(header.name.toLower());
        // A type given in the header wins; only untyped columns are inferred from their values.
        columns.push_back({header.name, header.typed ? header.type : inferType(rows, c)});
    }

    TableFileWriter writer(out, tableName, columns);
    for (const QString& column : indexColumns)
        writer.addIndex(column);
    // One vector serves every row; each slot is overwritten on each pass, so no value carries over
    // from the row before.
    std::vector<TableValue> values(static_cast<std::size_t>(columnCount));
    for (std::size_t r = 1; r < rows.size(); ++r) {
        for (int c = 0; c < columnCount; ++c) {
            const QString& text = rows[r].fields[c];
            TableValue& value = values[static_cast<std::size_t>(c)];
            const TableColumn& column = columns[static_cast<std::size_t>(c)];
            // Text cells are stored untrimmed and an empty one stays an empty string; only numeric
            // columns turn a blank cell into std::monostate.
            if (column.type == ColumnType::Text) {
                value = text;
            } else if (text.trimmed().isEmpty()) {
                value = std::monostate();
            } else if (column.type == ColumnType::Integer) {
                qint64 integer = 0;
                // Columns typed in the header were never inferred, so a cell that does not parse
                // is reported here with its CSV line.
                if (!parseInteger(text, integer))
                    failAtCsvLine(csv, rows[r].line,
                                  QStringLiteral("\"%1\" in column %2 is not an integer")
                                      .arg(text, column.name));
                value = integer;
            } else {
                double real = 0;
                if (!parseReal(text, real))
                    failAtCsvLine(csv, rows[r].line,
                                  QStringLiteral("\"%1\" in column %2 is not a number")
                                      .arg(text, column.name));
                value = real;
            }
        }
        writer.addRow(values);
    }
    writer.finish();
    return 0;
}

} // namespace tamso
