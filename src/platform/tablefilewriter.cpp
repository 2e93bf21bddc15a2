#include "platform/tablefile.h"

#include "data/atomicfile.h"
#include "platform/dblog.h"
#include "platform/sqlitestatement.h"

#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace tamso {

QByteArray createTableSql(const QString& tableName, const std::vector<TableColumn>& columns) {
    static constexpr const char* kTypes[] = {"INTEGER", "REAL", "TEXT"};
    QByteArray sql = "create table " + QuoteIdentifier(tableName) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
        sql += (i > 0 ? ", " : "") + QuoteIdentifier(columns[i].name) + ' ' +
               kTypes[static_cast<int>(columns[i].type)];
    return sql + ')';
}

struct TableFileWriter::Impl {
    QString fileName;
    QString tableName;
    std::vector<TableColumn> columns;
    QStringList indexColumns;      // built by finish()
    QStringList builtIndexColumns; // kept up as rows are added
    sqlite3* db = nullptr;
    SqliteStatement insert;
    // Rows are inserted kBatchRows at a time by one statement of as many rows (a statement run
    // per row costs more than the insert itself); the rows of a batch not yet full wait here.
    static constexpr std::size_t kBatchRows = 64;
    SqliteStatement insertBatch;
    std::vector<TableValue> pending;
    std::size_t pendingRows = 0;

    ~Impl() {
        insert = SqliteStatement();
        insertBatch = SqliteStatement();
        sqlite3_close(db);
    }

    static void bind(SqliteStatement& statement, int index, const TableValue& value) {
        if (const auto* integer = std::get_if<qint64>(&value))
            statement.bindInt64(index, *integer);
        else if (const auto* real = std::get_if<double>(&value))
            statement.bindDouble(index, *real);
        else if (const auto* text = std::get_if<QString>(&value))
            statement.bindText(index, text->toUtf8());
        else
            statement.bindNull(index);
    }

    void insertPendingBatch() {
        if (!insertBatch) {
            QByteArray row = "(";
            for (std::size_t i = 0; i < columns.size(); ++i)
                row += i > 0 ? ",?" : "?";
            row += ')';
            QByteArray sql = "insert into " + QuoteIdentifier(tableName) + " values ";
            for (std::size_t r = 0; r < kBatchRows; ++r)
                sql += (r > 0 ? "," : "") + row;
            insertBatch = SqliteStatement(db, sql);
        }
        for (std::size_t i = 0; i < pending.size(); ++i)
            bind(insertBatch, static_cast<int>(i) + 1, pending[i]);
        insertBatch.step();
        insertBatch.reset();
        pendingRows = 0;
    }

    // Inserts the rows of a batch not full, one statement each.
    void insertPendingRows() {
        for (std::size_t r = 0; r < pendingRows; ++r) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                bind(insert, static_cast<int>(i) + 1, pending[r * columns.size() + i]);
            insert.step();
            insert.reset();
        }
        pendingRows = 0;
    }

    [[noreturn]] void fail(const QString& reason) const { throw TableFileError(fileName, reason); }

    void createIndex(const QString& column) {
        exec("create index " + QuoteIdentifier(tableName + u'_' + column) + " on " +
             QuoteIdentifier(tableName) + " (" + QuoteIdentifier(column) + ")");
    }

    void exec(QByteArrayView sql) {
        try {
            execSql(db, sql);
        } catch (const SqliteError& error) {
            fail(QStringLiteral("cannot be written: ") + QString::fromUtf8(error.what()));
        }
    }
};

TableFileWriter::TableFileWriter(const QString& fileName, const QString& tableName,
                                 std::vector<TableColumn> columns)
    : d(std::make_unique<Impl>()) {
    d->fileName = fileName;
    d->tableName = tableName;
    d->columns = std::move(columns);
    if (tableName.isEmpty() || tableName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        d->fail(QStringLiteral("cannot hold a table named \"%1\"").arg(tableName));
    if (d->columns.empty())
        d->fail(QStringLiteral("needs at least one column"));
    QSet<QString> seen;
    for (const TableColumn& column : d->columns) {
        const QString key = column.name.toLower();
        if (column.name.isEmpty() || seen.contains(key))
            d->fail(QStringLiteral("has an empty or repeated column name \"%1\"").arg(column.name));
        seen.insert(key);
    }

    // The table is built in a private in-memory database and written out whole by finish().
    // The connection is used by one thread only, so it needs no lock of its own.
    if (sqlite3_open_v2(":memory:", &d->db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        d->fail(QStringLiteral("cannot be built: ") +
                QString::fromUtf8(d->db != nullptr ? sqlite3_errmsg(d->db) : "out of memory"));
    // The database lives in one buffer that grows as needed, so finish() can write it out as it
    // stands instead of first copying it page by page. Only a saving: without it the pages are
    // copied.
    if (sqlite3_deserialize(d->db, "main", nullptr, 0, 0,
                            SQLITE_DESERIALIZE_RESIZEABLE | SQLITE_DESERIALIZE_FREEONCLOSE) ==
        SQLITE_OK) {
        // Such a buffer stops at 1 GB unless told otherwise; a paged database has no such limit.
        sqlite3_int64 limit = std::numeric_limits<sqlite3_int64>::max();
        sqlite3_file_control(d->db, "main", SQLITE_FCNTL_SIZE_LIMIT, &limit);
    } else {
        qCDebug(lcDb) << "building" << fileName << "in a paged in-memory database";
    }
    // 16 KB pages: tables of a million rows insert and index in about two thirds of the time they
    // take on 4 KB pages. Index builds sort in memory rather than in temporary files.
    d->exec("pragma page_size=16384; pragma journal_mode=off; pragma temp_store=memory; begin");
    d->exec(createTableSql(tableName, d->columns));
    QByteArray placeholders;
    for (std::size_t i = 0; i < d->columns.size(); ++i)
        placeholders += i > 0 ? ",?" : "?";
    d->insert = SqliteStatement(d->db, "insert into " + QuoteIdentifier(tableName) + " values (" +
                                           placeholders + ")");
}

TableFileWriter::~TableFileWriter() = default;
TableFileWriter::TableFileWriter(TableFileWriter&&) noexcept = default;
TableFileWriter& TableFileWriter::operator=(TableFileWriter&&) noexcept = default;

void TableFileWriter::addRow(const std::vector<TableValue>& values) {
    if (values.size() != d->columns.size())
        d->fail(QStringLiteral("row of %1 values for %2 columns")
                    .arg(values.size())
                    .arg(d->columns.size()));
    try {
        const std::size_t columns = d->columns.size();
        d->pending.resize(Impl::kBatchRows * columns);
        std::copy(values.begin(), values.end(),
                  d->pending.begin() + static_cast<std::ptrdiff_t>(d->pendingRows * columns));
        if (++d->pendingRows == Impl::kBatchRows)
            d->insertPendingBatch();
    } catch (const SqliteError& error) {
        d->fail(QStringLiteral("cannot be written: ") + QString::fromUtf8(error.what()));
    }
}

void TableFileWriter::addIndex(const QString& column, IndexBuild build) {
    const auto known = std::any_of(d->columns.begin(), d->columns.end(), [&](const auto& c) {
        return c.name.compare(column, Qt::CaseInsensitive) == 0;
    });
    if (!known)
        d->fail(QStringLiteral("has no column \"%1\" to index").arg(column));
    if (d->indexColumns.contains(column, Qt::CaseInsensitive) ||
        d->builtIndexColumns.contains(column, Qt::CaseInsensitive))
        return;
    if (build == IndexBuild::AfterRows) {
        d->indexColumns.append(column);
        return;
    }
    d->createIndex(column);
    d->builtIndexColumns.append(column);
}

void TableFileWriter::finish() {
    try {
        d->insertPendingRows();
    } catch (const SqliteError& error) {
        d->fail(QStringLiteral("cannot be written: ") + QString::fromUtf8(error.what()));
    }
    d->insert = SqliteStatement();
    d->insertBatch = SqliteStatement();
    for (const QString& column : d->indexColumns)
        d->createIndex(column);
    d->exec("commit");
    sqlite3_int64 size = 0;
    const unsigned char* bytes = sqlite3_serialize(d->db, "main", &size, SQLITE_SERIALIZE_NOCOPY);
    std::unique_ptr<unsigned char, decltype(&sqlite3_free)> copy(nullptr, &sqlite3_free);
    if (bytes == nullptr) {
        copy.reset(sqlite3_serialize(d->db, "main", &size, 0));
        bytes = copy.get();
    }
    if (bytes == nullptr)
        d->fail(QStringLiteral("cannot be written: SQLite cannot serialize the table"));
    try {
        writeFileAtomically(d->fileName,
                            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes),
                                                    static_cast<qsizetype>(size)));
    } catch (const FileWriteError& error) {
        d->fail(QStringLiteral("cannot be written: ") + QString::fromLocal8Bit(error.what()));
    }
}

} // namespace tamso
