#include "platform/tablefile.h"

#include "data/fileerror.h"
#include "platform/dblog.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <future>
#include <map>
#include <system_error>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace tamso {

namespace {

constexpr const char* kSourceSchema = "tamso_src";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

quint32 bigEndian(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

// The cheap checks SQLite itself leaves to the first read of a damaged page: the header must be
// that of a SQLite 3 file, and the file must hold every page the header counts, in whole pages.
void checkHeader(const QString& fileName) {
    QFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int errorNumber = errno;
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + file.errorString(),
                             fileDeviceErrorText(file, errorNumber));
    }
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        throw TableFileError(fileName, QStringLiteral("is not a SQLite database"));
    qint64 pageSize = bigEndian(header, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        throw TableFileError(fileName, QStringLiteral("is damaged (bad page size)"));
    if (size % pageSize != 0)
        throw TableFileError(fileName, QStringLiteral("is damaged (truncated inside a page)"));
    const quint32 headerPages = bigEndian(header, 28, 4);
    const bool countValid = headerPages != 0 && header.mid(24, 4) == header.mid(92, 4);
    if (countValid && static_cast<qint64>(headerPages) > size / pageSize)
        throw TableFileError(fileName, QStringLiteral("is damaged (truncated)"));
}

// Whether the rollback journal beside a table file is hot: one SQLite would play back before
// reading the file, because the file may hold half of a writer's changes. SQLite's own test is the
// journal's first byte: a commit in journal_mode=PERSIST zeroes the header and leaves the rest,
// TRUNCATE empties the file, so a finished journal starts with a zero byte or holds nothing.
bool isHotJournal(const QString& fileName, const QString& journalName) {
    QFile journal(journalName);
    if (!journal.exists() || journal.size() == 0)
        return false;
    const auto unreadable = [&] {
        return TableFileError(
            fileName, QStringLiteral("has a journal \"%1\" that cannot be read: %2")
                          .arg(QDir::toNativeSeparators(journalName), journal.errorString()));
    };
    if (!journal.open(QIODevice::ReadOnly))
        throw unreadable();
    char first = 0;
    const qint64 got = journal.read(&first, 1);
    if (got < 0)
        throw unreadable();
    return got == 1 && first != 0;
}

// Loading reads the file alone, so while a log or journal beside it still holds a writer's changes
// the table would load older than it is, or half-written: such a file is refused. Committed
// changes in a write-ahead log are not in the file yet, so any non-empty log counts.
void checkNoUnfinishedChanges(const QString& fileName) {
    const QFileInfo wal(fileName + QLatin1String("-wal"));
    const QString journal = fileName + QLatin1String("-journal");
    QString unfinished;
    if (wal.exists() && wal.size() > 0)
        unfinished = wal.filePath();
    else if (isHotJournal(fileName, journal))
        unfinished = journal;
    if (!unfinished.isEmpty())
        throw TableFileError(fileName, QStringLiteral("has unfinished changes in \"%1\"")
                                           .arg(QDir::toNativeSeparators(unfinished)));
}

// Attaches the file to db as schema tamso_src.
void attachSource(sqlite3* db, const QString& fileName) {
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded() +
                           "?mode=ro&immutable=1";
    SqliteStatement attach(db, "attach database ?1 as tamso_src");
    attach.bindText(1, uri);
    attach.step();
}

// Attaches the file read-only for the duration of one load; detaches on every path.
class Attachment {
public:
    Attachment(MemDatabase& database, const QString& fileName)
        : m_database(database)
        , m_db(database.handle())
        , m_fileName(fileName) {
        // Read-only and immutable: SQLite takes no lock and neither opens nor creates a journal,
        // a -wal or a -shm file beside it, so the data folder stays exactly as it is (and may be
        // read-only) whatever journal mode the file was written in. A -wal left beside the file
        // by its writer is not read: the table file is the file itself.
        attachSource(m_db, fileName);
        m_attached = true;
    }
    ~Attachment() {
        // A connection closed meanwhile took the attachment with it.
        if (m_attached && m_database.isOpen() &&
            sqlite3_exec(m_db, "detach database tamso_src", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcDb).noquote() << QStringLiteral("table file \"%1\" stays attached: %2")
                                             .arg(QDir::toNativeSeparators(m_fileName),
                                                  QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    MemDatabase& m_database;
    sqlite3* m_db;
    QString m_fileName;
    bool m_attached = false;
};

bool isBuiltinCollation(const QString& name) {
    return name.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("RTRIM"), Qt::CaseInsensitive) == 0;
}

bool isPlainTypeName(const QString& type) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z_][A-Za-z0-9_ ]*(\(\s*[+-]?\d+(\.\d+)?\s*(,\s*[+-]?\d+(\.\d+)?\s*)?\))?\s*$)"));
    return type.isEmpty() || pattern.match(type).hasMatch();
}

bool isLiteral(const QString& value) {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^([+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?|'([^']|'')*'|NULL|TRUE|FALSE)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(value).hasMatch();
}

struct SourceIndex {
    QString name;
    bool unique = false;
    QByteArray terms;
};

struct SourceTable {
    QString name;
    QByteArray createSql;
    QList<SourceIndex> indexes;
};

// Reads what the file declares and rebuilds it as SQL of our own: quoted names, checked type
// names, built-in collations and literal defaults only.
SourceTable readSourceTable(sqlite3* db, const QString& fileName) {
    SourceTable table;
    {
        SqliteStatement stmt(db, "select name, sql from tamso_src.sqlite_schema "
                                 "where type='table' and name not like 'sqlite\\_%' escape '\\'");
        QStringList names;
        QString sql;
        while (stmt.step()) {
            names.append(stmt.columnText(0));
            sql = stmt.columnText(1);
        }
        if (names.isEmpty())
            throw TableFileError(fileName, QStringLiteral("holds no table"));
        if (names.size() > 1)
            throw TableFileError(fileName, QStringLiteral("holds %1 tables (%2), not one")
                                               .arg(names.size())
                                               .arg(names.join(QStringLiteral(", "))));
        if (!sql.trimmed().startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
            throw TableFileError(fileName, QStringLiteral("holds a table of an unsupported kind"));
        table.name = names.front();
    }
    const QByteArray tableUtf8 = table.name.toUtf8();

    QStringList columnDefs;
    QStringList primaryKey;
    std::map<int, QString> keyColumns;
    {
        SqliteStatement stmt(db, "select name, type, \"notnull\", dflt_value, pk, hidden "
                                 "from pragma_table_xinfo(?1, 'tamso_src') order by cid");
        stmt.bindText(1, tableUtf8);
        QList<std::tuple<QString, QString, bool, QString, int>> columns;
        while (stmt.step()) {
            if (stmt.columnInt64(5) != 0)
                throw TableFileError(fileName, QStringLiteral("has generated or hidden columns"));
            columns.append({stmt.columnText(0), stmt.columnText(1), stmt.columnInt64(2) != 0,
                            stmt.columnIsNull(3) ? QString() : stmt.columnText(3),
                            static_cast<int>(stmt.columnInt64(4))});
        }
        if (columns.isEmpty())
            throw TableFileError(fileName, QStringLiteral("has a table without columns"));
        for (const auto& [name, type, notNull, defaultValue, pk] : columns) {
            if (pk > 0)
                keyColumns[pk] = name;
        }
        // A single INTEGER key is the rowid itself and must stay so.
        bool rowidAlias = false;
        for (const auto& [name, type, notNull, defaultValue, pk] : columns) {
            if (pk == 1 && keyColumns.size() == 1)
                rowidAlias = type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
        for (const auto& [name, type, notNull, defaultValue, pk] : columns) {
            if (!isPlainTypeName(type))
                throw TableFileError(
                    fileName,
                    QStringLiteral("declares an unsupported type for column %1").arg(name));
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(db, kSourceSchema, tableUtf8.constData(),
                                              name.toUtf8().constData(), nullptr, &collation,
                                              nullptr, nullptr, nullptr) != SQLITE_OK)
                throw SqliteError(sqlite3_errmsg(db));
            const QString collationName = QString::fromUtf8(collation);
            if (!isBuiltinCollation(collationName))
                throw TableFileError(
                    fileName, QStringLiteral("uses an unknown collation for column %1").arg(name));
            QString def = QString::fromUtf8(QuoteIdentifier(name));
            if (!type.isEmpty())
                def += u' ' + type.trimmed();
            if (rowidAlias && pk == 1)
                def += QStringLiteral(" PRIMARY KEY");
            if (notNull)
                def += QStringLiteral(" NOT NULL");
            if (!defaultValue.isEmpty() && isLiteral(defaultValue))
                def += QStringLiteral(" DEFAULT ") + defaultValue;
            if (collationName.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                def += QStringLiteral(" COLLATE ") + collationName.toUpper();
            columnDefs.append(def);
        }
        if (!rowidAlias && !keyColumns.empty()) {
            for (const auto& [position, name] : keyColumns)
                primaryKey.append(QString::fromUtf8(QuoteIdentifier(name)));
            columnDefs.append(QStringLiteral("PRIMARY KEY (%1)").arg(primaryKey.join(u',')));
        }
    }
    table.createSql = "create table main." + QuoteIdentifier(table.name) + " (" +
                      columnDefs.join(QStringLiteral(", ")).toUtf8() + ")";

    // Plain column indexes, in name order. Those on expressions or the rowid, partial ones and
    // those with collations we do not have are left out; they only make lookups faster.
    SqliteStatement list(db, "select name, \"unique\", origin, partial "
                             "from pragma_index_list(?1, 'tamso_src') order by name");
    list.bindText(1, tableUtf8);
    int uniqueNumber = 0;
    while (list.step()) {
        const QString indexName = list.columnText(0);
        const bool unique = list.columnInt64(1) != 0;
        const QString origin = list.columnText(2);
        if (origin == QLatin1String("pk") || list.columnInt64(3) != 0)
            continue;
        SqliteStatement info(db, "select cid, name, \"desc\", coll from "
                                 "pragma_index_xinfo(?1, 'tamso_src') where key=1 order by seqno");
        info.bindText(1, indexName.toUtf8());
        QStringList terms;
        bool usable = true;
        while (info.step()) {
            const QString collation = info.columnText(3);
            if (info.columnInt64(0) < 0 || !isBuiltinCollation(collation)) {
                usable = false;
                break;
            }
            terms.append(QString::fromUtf8(QuoteIdentifier(info.columnText(1))) +
                         QStringLiteral(" COLLATE ") + collation.toUpper() +
                         (info.columnInt64(2) != 0 ? QStringLiteral(" DESC") : QString()));
        }
        if (!usable || terms.isEmpty())
            continue;
        // Names of automatic indexes are reserved: those get a name of our own.
        const QString name = origin == QLatin1String("c") ? indexName
                                                          : table.name + QStringLiteral("_unique") +
                                                                QString::number(++uniqueNumber);
        table.indexes.append({name, unique, terms.join(QStringLiteral(", ")).toUtf8()});
    }
    return table;
}

// SQLite copies records without decoding them and follows page pointers as it finds them, so a
// damaged b-tree would load as wrong data: a page read twice, a text read round an overflow loop, a
// record that fails only when queried. Its own structure check walks every page of the file once
// and parses every record header, and is refused on the first fault it reports.
void checkStructure(sqlite3* db, const QString& fileName) {
    SqliteStatement check(db, "pragma tamso_src.quick_check(1)");
    if (!check.step())
        throw TableFileError(fileName, QStringLiteral("is damaged (no structure check result)"));
    QString result = check.columnText(0);
    if (result == QLatin1String("ok"))
        return;
    // The report starts with the schema name the file is attached under, which means nothing to
    // a reader of the message.
    result.remove(QStringLiteral("*** in database tamso_src ***"));
    throw TableFileError(fileName, QStringLiteral("is damaged: ") + result.simplified());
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

// What a file was before it was checked, so that a file put in its place while the check and
// the copy opened their own handles on it is checked again.
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    quint64 device = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& fileName) {
#ifdef Q_OS_LINUX
    struct stat status {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return {};
    return {static_cast<qint64>(status.st_size),
            static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch(), 0, 0};
#endif
}

// The checks that refuse a file before anything of it is read.
void checkBeforeReading(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists())
        throw TableFileError(fileName, QStringLiteral("does not exist"),
                             QStringLiteral("文件不存在"));
    if (!info.isFile())
        throw TableFileError(fileName, QStringLiteral("is not a file"), QStringLiteral("不是文件"));
    checkHeader(fileName);
    checkNoUnfinishedChanges(fileName);
}

// The structure check of a file on a connection of its own, hardened like the database's: the
// fault it finds, or none.
std::exception_ptr structureFault(const QString& fileName) {
    try {
        sqlite3* db = openHardenedConnection();
        const auto closeConnection = qScopeGuard([db] { sqlite3_close(db); });
        attachSource(db, fileName);
        checkStructure(db, fileName);
        return nullptr;
    } catch (const SqliteError& error) {
        return std::make_exception_ptr(
            TableFileError(fileName, QStringLiteral("cannot be loaded: ") + qs(error.what())));
    } catch (...) {
        return std::current_exception();
    }
}

// The structure check of a file, run on a second thread while the file is copied; on the
// caller's thread when no thread can be started.
class StructureCheck {
public:
    explicit StructureCheck(const QString& fileName) {
        try {
            m_result = std::async(std::launch::async, structureFault, fileName);
        } catch (const std::system_error& error) {
            qCWarning(lcDb).noquote()
                << QStringLiteral("table file \"%1\" checked without a second thread: %2")
                       .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(error.what()));
            m_result = std::async(std::launch::deferred, structureFault, fileName);
        }
    }

    // The fault found, waiting for the check to end.
    std::exception_ptr fault() {
        if (m_result.valid())
            m_fault = m_result.get();
        return m_fault;
    }

private:
    std::future<std::exception_ptr> m_result;
    std::exception_ptr m_fault;
};

} // namespace

TableFileError::TableFileError(const QString& fileName, const QString& reason,
                               const QString& userReason)
    : std::runtime_error(
          (QStringLiteral("table file \"%1\" ").arg(QDir::toNativeSeparators(fileName)) + reason)
              .toStdString())
    , m_fileName(fileName)
    , m_userReason(userReason.isEmpty() ? QStringLiteral("文件已损坏或不是数据表文件")
                                        : userReason) {}

QString loadTableFile(MemDatabase& database, const QString& fileName) {
    return loadTableFile(database, fileName, QString());
}

QString loadTableFile(MemDatabase& database, const QString& fileName,
                      const QString& expectedTable) {
    checkBeforeReading(fileName);
    // The copy goes into a transaction that is committed only once the check has passed, so the
    // check runs beside the copy instead of before it, and a damaged file still leaves nothing.
    const FileStamp stamp = stampOf(fileName);
    StructureCheck structure(fileName);
    sqlite3* db = database.handle();
    try {
        Attachment attachment(database, fileName);
        const SourceTable table = readSourceTable(db, fileName);
        if (!expectedTable.isEmpty() && sqlite3_stricmp(table.name.toUtf8().constData(),
                                                        expectedTable.toUtf8().constData()) != 0)
            throw TableFileError(
                fileName,
                QStringLiteral("holds table \"%1\", not \"%2\"").arg(table.name, expectedTable),
                QStringLiteral("其中的数据表是 %1，不是 %2").arg(table.name, expectedTable));
        // A whole transaction, not a savepoint: rolling back to a savepoint re-reads the schemas
        // of every attached database, which fails when the file is damaged and leaves the
        // savepoint open.
        execSql(db, "begin");
        try {
            const QByteArray quoted = QuoteIdentifier(table.name);
            execSql(db, "drop table if exists main." + quoted);
            execSql(db, table.createSql);
            execSql(db, "insert into main." + quoted + " select * from tamso_src." + quoted);
            for (const SourceIndex& index : table.indexes)
                execSql(db, indexSql(db, index, table.name));
            // The check read the file through its own handle: a file put in its place since
            // then is checked again, on the handle the copy read.
            if (stampOf(fileName) != stamp)
                checkStructure(db, fileName);
            else if (const std::exception_ptr fault = structure.fault())
                std::rethrow_exception(fault);
            execSql(db, "commit");
        } catch (...) {
            rollBack(database, fileName);
            // A copy that failed on a damaged page is reported as the check reports it.
            if (const std::exception_ptr fault = structure.fault())
                std::rethrow_exception(fault);
            throw;
        }
        return table.name;
    } catch (const SqliteError& error) {
        throw TableFileError(fileName, QStringLiteral("cannot be loaded: ") + qs(error.what()));
    }
}

} // namespace tamso
