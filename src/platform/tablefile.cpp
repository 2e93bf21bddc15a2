#include "platform/tablefile.h"

#include "platform/dblog.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefileattachment.h"
#include "platform/tablefileimage.h"

#include <QDir>

#include <sqlite3.h>

namespace tamso {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Index names are shared by all tables of the database: an index whose name another table's
// index already has is renamed after its own table.
QByteArray indexSql(sqlite3* db, const SourceIndex& index, const QString& table) {
    SqliteStatement taken(db, "select 1 from main.sqlite_schema where name=?1 collate nocase");
    QString name = index.name;
    for (int n = 1;; ++n) {
        taken.reset();
        taken.bindText(1, name.toUtf8());
        if (!taken.step())
            break;
        name = table + u'_' + index.name + (n > 1 ? u'_' + QString::number(n) : QString());
    }
    return QByteArray(index.unique ? "create unique index main." : "create index main.") +
           QuoteIdentifier(name) + " on " + QuoteIdentifier(table) + " (" + index.terms + ")";
}

// Ends the transaction of a load that failed. A rollback that fails is tried once more with every
// statement of the connection reset, as a pending statement is what makes SQLite refuse one. If
// the transaction is still open after that, the connection is closed, dropping every table it
// held, rather than left inside a transaction that every later load would fail on.
void rollBack(MemDatabase& database, const QString& fileName) {
    sqlite3* db = database.handle();
    for (int attempt = 0; attempt < 2 && sqlite3_get_autocommit(db) == 0; ++attempt) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, "rollback", nullptr, nullptr, &error);
        if (rc == SQLITE_OK) {
            sqlite3_free(error);
            return;
        }
        qCWarning(lcDb).noquote() << QStringLiteral("table file \"%1\": rollback failed: %2")
                                         .arg(QDir::toNativeSeparators(fileName),
                                              QString::fromUtf8(
                                                  error != nullptr ? error : sqlite3_errstr(rc)));
        sqlite3_free(error);
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt != nullptr;
             stmt = sqlite3_next_stmt(db, stmt))
            sqlite3_reset(stmt);
    }
    if (sqlite3_get_autocommit(db) != 0)
        return;
    database.close();
    throw TableFileError(
        fileName, QStringLiteral("cannot be loaded, and the failed load could not be undone: "
                                 "database %1 was closed and its tables dropped")
                      .arg(database.name()));
}

// Replaces the table of that name in db by the attached file's, in one transaction.
QString copyAttachedTable(MemDatabase& database, const QString& fileName,
                          const SourceTable& table) {
    sqlite3* db = database.handle();
    // A whole transaction, not a savepoint: rolling back to a savepoint re-reads the schemas of
    // every attached database, which fails when the file is damaged and leaves the savepoint
    // open.
    execSql(db, "begin");
    try {
        const QByteArray quoted = QuoteIdentifier(table.name);
        execSql(db, "drop table if exists main." + quoted);
        execSql(db, table.createSql);
        execSql(db, "insert into main." + quoted + " select * from tamso_src." + quoted);
        for (const SourceIndex& index : table.indexes)
            execSql(db, indexSql(db, index, table.name));
        execSql(db, "commit");
    } catch (...) {
        rollBack(database, fileName);
        throw;
    }
    return table.name;
}

} // namespace

TableFileError::TableFileError(const QString& fileName, const QString& reason)
    : std::runtime_error(
          (QStringLiteral("table file \"%1\" ").arg(QDir::toNativeSeparators(fileName)) + reason)
              .toStdString())
    , m_fileName(fileName) {}

QString loadTableFile(MemDatabase& database, const QString& fileName) {
    return loadTableFile(database, fileName, QString());
}

QString loadTableFile(MemDatabase& database, const QString& fileName,
                      const QString& expectedTable) {
    const CheckedTableFile checked = checkTableFile(fileName, expectedTable);
    return copyCheckedTableFile(database, checked);
}

QString copyCheckedTableFile(MemDatabase& database, const CheckedTableFile& checked) {
    const QString& fileName = checked.fileName;
    if (checked.inPlace) {
        checkTableFileHeader(fileName);
        checkNoUnfinishedChanges(fileName);
    }
    sqlite3* db = database.handle();
    try {
        if (checked.inPlace) {
            const TableFileAttachment attachment(database, fileName);
            return copyAttachedTable(database, fileName,
                                     checkAttachedTableFile(db, fileName, checked.expectedTable));
        }
        const TableFileAttachment attachment(db, &database, fileName, checked.image);
        return copyAttachedTable(database, fileName, checked.table);
    } catch (const SqliteError& error) {
        throw TableFileError(fileName, QStringLiteral("cannot be loaded: ") + qs(error.what()));
    }
}

} // namespace tamso
