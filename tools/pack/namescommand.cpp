/*
 * Packs a reference table from a CSV file into a data file. runNames reads each row as an id plus
 * two fields, or three for the Code kind, and makes one fixed-size record per id. Each record is
 * placed at offset id × recordSize in a zero-filled buffer sized up to the highest id, so unused
 * ids stay zero records. The buffer is then packed with the optional --key, compressed, and
 * written atomically to the third argument.
 */
#include "arguments.h"
#include "command.h"
#include "csvreader.h"
#include "tablekind.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/referencetables.h"

#include <map>
#include <stdexcept>

namespace tamso {

namespace {

// Far more than any reference table holds; keeps a typing error from allocating gigabytes.
constexpr int kMaxId = 9999999;

bool readId(const QString& text, int& id) {
    bool ok = false;
    // Surrounding whitespace is trimmed, so " 12 " reads as 12.
    id = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

int runNames(const QStringList& arguments) {
    const Arguments parsed = parseArguments(arguments, {QStringLiteral("key")}, {}, 3, 3);
    const TableKind kind = parseTableKind(parsed.positional[0]);
    const QString& csv = parsed.positional[1];
    const int fieldCount = kind == TableKind::Code ? 3 : 2;
    const int recordSize = recordSizeOf(kind);

    const std::vector<CsvRow> rows = readCsvFile(csv);
    std::map<int, QByteArray> records;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        int id = 0;
        if (!readId(row.fields.value(0), id)) {
            // A non-numeric id is skipped only in the first row; in any later row it is reported
            // as an error.
            if (r == 0)
                continue; // header row
            failAtCsvLine(csv, row.line,
                          QStringLiteral("id \"%1\" is not a number").arg(row.fields.value(0)));
        }
        if (row.fields.size() != fieldCount)
            failAtCsvLine(csv, row.line,
                          QStringLiteral("expected %1 fields, found %2")
                              .arg(fieldCount)
                              .arg(row.fields.size()));
        // The range check comes before any allocation, because the buffer size follows the highest
        // id.
        if (id < 0 || id > kMaxId)
            failAtCsvLine(csv, row.line, QStringLiteral("id %1 out of range").arg(id));
        if (records.count(id) != 0)
            failAtCsvLine(csv, row.line, QStringLiteral("id %1 appears twice").arg(id));
        try {
            records[id] = kind == TableKind::Code ? makeCodeRecord(row.fields[1], row.fields[2])
                                                  : makeNameRecord(row.fields[1], recordSize);
        } catch (const std::invalid_argument& error) {
            // A std::invalid_argument from the record builders is reported with the CSV line of
            // the row.
            failAtCsvLine(csv, row.line, QString::fromUtf8(error.what()));
        }
    }

    // The record count is the highest id plus one: ids {0, 5} give 6 records, with ids 1 to 4 left
    // as zero bytes. With no records, the content is empty.
    const int count = records.empty() ? 0 : records.rbegin()->first + 1;
    QByteArray content(static_cast<qsizetype>(count) * recordSize, '\0');
    for (const auto& [id, record] : records)
        content.replace(static_cast<qsizetype>(id) * recordSize, recordSize, record);
    writeFileAtomically(parsed.positional[2], packDataFile(content, keyOption(parsed), true));
    return 0;
}

} // namespace tamso
