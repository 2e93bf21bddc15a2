#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace tamso {

class MemDatabase;

// A table file is a SQLite 3 database file that holds exactly one table; the table's name is the
// one the file records. Files come from outside and are treated as untrusted.

// A table file that cannot be loaded or written. what() names the file in English for the log;
// userReason() says why in Chinese for the user (damage, when no closer reason is known).
class TableFileError : public std::runtime_error {
public:
    TableFileError(const QString& fileName, const QString& reason, const QString& userReason = {});

    const QString& fileName() const { return m_fileName; }
    const QString& userReason() const { return m_userReason; }

private:
    QString m_fileName;
    QString m_userReason;
};

// Copies the one table of the file into db under the table's own name, replacing a table of that
// name already there, with its columns (names, declared types, collations, NOT NULL, primary key),
// its rows in their stored order, and its plain column indexes. Nothing of the file is executed:
// the table is rebuilt from its column list, triggers and views are ignored, and indexes on
// expressions or with a WHERE clause are skipped. Returns the table's name.
// Throws TableFileError when the file is missing, is not a SQLite database, is damaged, or holds
// no table or more than one; db is then left exactly as it was. The file's structure check runs on
// a second thread while its rows are copied, and the copy is committed only once the check passed.
QString loadTableFile(MemDatabase& db, const QString& fileName);
// The same for a file that must hold the table expectedTable (names compare as SQLite compares
// them, without regard to ASCII case): a file that records another table is refused before
// anything is copied, the message naming both tables. Returns the name the file records.
QString loadTableFile(MemDatabase& db, const QString& fileName, const QString& expectedTable);

enum class ColumnType { Integer, Real, Text };

struct TableColumn {
    QString name;
    ColumnType type = ColumnType::Text;
};

// One value of a row: null, integer, real or text.
using TableValue = std::variant<std::monostate, qint64, double, QString>;

// The CREATE TABLE statement the writer makes for these columns: quoted names, declared types.
QByteArray createTableSql(const QString& tableName, const std::vector<TableColumn>& columns);

// Writes a table file: the table is built in memory and written to fileName in one atomic step
// when finish() succeeds, so an error never leaves a half-written table file. The same calls give
// the same bytes.
class TableFileWriter {
public:
    // Throws TableFileError when the columns are not valid (empty or repeated names, a table name
    // starting with "sqlite_").
    TableFileWriter(const QString& fileName, const QString& tableName,
                    std::vector<TableColumn> columns);
    ~TableFileWriter();
    TableFileWriter(TableFileWriter&&) noexcept;
    TableFileWriter& operator=(TableFileWriter&&) noexcept;
    TableFileWriter(const TableFileWriter&) = delete;
    TableFileWriter& operator=(const TableFileWriter&) = delete;

    // Appends a row; it must hold one value per column. Values are stored as given.
    void addRow(const std::vector<TableValue>& values);
    // When an index is built: by finish(), from all the rows at once, or kept up as the rows are
    // added. The second is much cheaper when the rows come in the column's order (each entry then
    // goes at the end of the index) and much dearer otherwise; the file holds the same either way.
    enum class IndexBuild { AfterRows, WithRows };
    // Asks for an index on the column. Throws TableFileError for an unknown column.
    void addIndex(const QString& column, IndexBuild build = IndexBuild::AfterRows);
    // Builds the indexes and writes the file. Throws TableFileError when it cannot be written.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tamso
