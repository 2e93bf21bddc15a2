/*
 * Prints entries of a reference-table data file by index. The positional arguments are the table
 * kind, the file and the indexes. The file is loaded (with --key when given) into the matching
 * table of ReferenceTables, and each index is printed on its own line; code entries print as code,
 * tab, name.
 */
#include "arguments.h"
#include "command.h"
#include "output.h"
#include "tablekind.h"

#include "data/datafile.h"
#include "data/referencetables.h"

#include <QFileInfo>

#include <stdexcept>

namespace tamso {

int runLookup(const QStringList& arguments) {
    // At least three positional arguments are needed: the kind, the file and one index.
    const Arguments parsed = parseArguments(arguments, {QStringLiteral("key")}, {}, 3, -1);
    const TableKind kind = parseTableKind(parsed.positional[0]);
    const QString& fileName = parsed.positional[1];
    QList<int> indexes;
    // All indexes are parsed before the file is checked, so a usage mistake is reported first.
    // toInt fails on empty, non-numeric or overflowing text; negative numbers pass through.
    for (qsizetype i = 2; i < parsed.positional.size(); ++i) {
        bool ok = false;
        indexes.append(parsed.positional[i].toInt(&ok));
        if (!ok)
            throw UsageError("index \"" + parsed.positional[i].toStdString() +
                             "\" is not a number");
    }
    // The client treats a missing file as an empty table; for the tool it is a mistake.
    if (!QFileInfo::exists(fileName))
        throw std::runtime_error("file not found: \"" + fileName.toStdString() + "\"");

    QByteArray data;
    loadDataFile(data, fileName, true, keyOption(parsed));
    ReferenceTables tables;
    QString lines;
    // Only the table matching kind is given data; the others stay empty.
    switch (kind) {
    case TableKind::Code:
        tables.codes.setData(data);
        for (int i : indexes) {
            const QByteArray record = tables.codeRecord(i);
            lines += codeRecordCode(record) + u'\t' + codeRecordName(record) + u'\n';
        }
        break;
    case TableKind::Sector:
        tables.sectors.setData(data);
        for (int i : indexes)
            lines += tables.sectorName(i) + u'\n';
        break;
    case TableKind::Holder:
        tables.holders.setData(data);
        for (int i : indexes)
            lines += tables.holderName(i) + u'\n';
        break;
    }
    // All lines are gathered first and written to standard output in one call.
    writeStdout(lines.toUtf8());
    return 0;
}

} // namespace tamso
