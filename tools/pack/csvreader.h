#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tamso {

// One record of a CSV text and the line it starts on (1-based), for error messages.
struct CsvRow {
    int line = 0;
    QStringList fields;
};

// Parses UTF-8 CSV text: comma-separated fields, double-quoted fields may hold commas, line
// breaks and doubled quotes; LF or CRLF line ends; a leading UTF-8 byte-order mark is skipped;
// blank lines are skipped. Throws std::runtime_error (naming the line) for an unterminated quoted
// field, text after a closing quote, or bytes that are not UTF-8.
std::vector<CsvRow> parseCsv(const QByteArray& utf8);

// Refuses row line of the CSV file csv: throws std::runtime_error "<csv> line <line>: <what>".
[[noreturn]] void failAtCsvLine(const QString& csv, int line, const QString& what);

// Reads and parses a CSV file. Throws std::runtime_error when it cannot be read or parsed.
std::vector<CsvRow> readCsvFile(const QString& fileName);

} // namespace tamso
