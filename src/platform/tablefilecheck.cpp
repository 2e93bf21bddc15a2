#include "platform/tablefilecheck.h"

#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sqlite3.h>

#include <map>
#include <tuple>

namespace tamso {

namespace {

quint32 bigEndian(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

} // namespace

void checkTableFileHeader(const QString& fileName, const QByteArray& header, qint64 size) {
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

void checkTableFileHeader(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + file.errorString());
    const qint64 size = file.size();
    checkTableFileHeader(fileName, file.read(100), size);
}

namespace {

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

} // namespace

// Committed changes in a write-ahead log are not in the file yet, so any non-empty log counts.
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

namespace {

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
            if (sqlite3_table_column_metadata(db, kTableFileSchema, tableUtf8.constData(),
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

} // namespace

SourceTable checkAttachedTableFile(sqlite3* db, const QString& fileName,
                                   const QString& expectedTable) {
    SourceTable table = readSourceTable(db, fileName);
    if (!expectedTable.isEmpty() &&
        sqlite3_stricmp(table.name.toUtf8().constData(), expectedTable.toUtf8().constData()) != 0)
        throw TableFileError(
            fileName,
            QStringLiteral("holds table \"%1\", not \"%2\"").arg(table.name, expectedTable));
    checkStructure(db, fileName);
    return table;
}

} // namespace tamso
