/*
 * Turns the static table descriptions into the forms the table-file code takes: Qt strings for
 * names and paths, a column vector, the CREATE TABLE text, and a writer with the lookup indexes
 * added.
 */
#include "platform/analysistables.h"

#include <QDir>

namespace tamso {

QString tableName(const AnalysisTable& table) {
    // Latin-1 decoding maps each byte of the literal to one character.
    return QString::fromLatin1(table.tableName);
}

QString tableFilePath(const QString& folder, const AnalysisTable& table) {
    return QDir(folder).filePath(QString::fromLatin1(table.fileName));
}

std::vector<TableColumn> tableColumns(const AnalysisTable& table) {
    std::vector<TableColumn> columns;
    columns.reserve(table.columns.size());
    for (const AnalysisColumn& column : table.columns)
        columns.push_back({QString::fromLatin1(column.name), column.type});
    return columns;
}

QByteArray createTableSql(const AnalysisTable& table) {
    return createTableSql(tableName(table), tableColumns(table));
}

TableFileWriter openTableFileWriter(const QString& folder, const AnalysisTable& table,
                                    TableFileWriter::IndexBuild lookupIndex) {
    TableFileWriter writer(tableFilePath(folder, table), tableName(table), tableColumns(table));
    // Only the first lookup column takes the caller's build mode; a second lookup column gets
    // addIndex's default mode.
    if (table.lookupColumn != nullptr)
        writer.addIndex(QString::fromLatin1(table.lookupColumn), lookupIndex);
    if (table.secondLookupColumn != nullptr)
        writer.addIndex(QString::fromLatin1(table.secondLookupColumn));
    return writer;
}

} // namespace tamso
