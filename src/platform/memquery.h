#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tamso {

class MemDatabase;
class MemQuery;

// A query that cannot be opened (no database, bad SQL, a missing table or parameter) or a field
// or record that cannot be read. The message names the problem.
class QueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record of an open query, as a filter sees it. Field names match without regard to letter
// case; a field the query does not have throws QueryError naming it. Conversions follow SQLite:
// null reads as 0, 0.0 or the empty text; a real read as an integer is truncated toward zero; an
// integer beyond 32 bits keeps its low 32 bits; text reads as the number it spells (else 0); a real
// reads as text the way SQLite prints it (1234.0).
class MemRecord {
public:
    qint32 asInt(QStringView field) const;
    double asDouble(QStringView field) const;
    QString asText(QStringView field) const;
    bool isNull(QStringView field) const;

private:
    friend class MemQuery;
    MemRecord(const MemQuery& query, int row)
        : m_query(&query)
        , m_row(row) {}
    const MemQuery* m_query;
    int m_row;
};

// A read-only SQL query on a MemDatabase, in SQLite's dialect ("select ... limit 4" where other
// engines write "select top 4 ..."). Opening runs the SQL and keeps the whole result, so the
// record count, locate and the filter need no further database work and the query does not depend
// on the database afterwards. Records with equal sort values keep the database's own order.
//
// Typical use by a view:
//     MemQuery query(QStringLiteral("MemDB"));          // or MemQuery query(&database)
//     query.setSql(QStringLiteral("select * from T_smNear where smID=:smID "
//                                 "order by DriftGainRate desc"));
//     query.close();
//     query.setParam(QStringLiteral("smID"), id);       // ":smID" works as well
//     query.open();                                     // throws QueryError
//     for (query.first(); !query.eof(); query.next())
//         use(query.fieldAsInt(u"CodeID"), query.fieldAsDouble(u"Amount"));
//     query.close();
//
// The filter is a predicate on a record, not SQL, so search text never becomes SQL:
//     query.setFilter([text](const MemRecord& r) { return r.asText(u"smName").contains(text); });
//     query.setFiltered(true);
// With filtering on, recordCount(), the walk from first() to eof() and locate() cover only the
// records that pass. Changing the filter or switching it moves to the first passing record.
class MemQuery {
public:
    using Filter = std::function<bool(const MemRecord&)>;

    MemQuery() = default;
    // Bound to that database object; it must outlive every open() of this query.
    explicit MemQuery(MemDatabase* database);
    // Bound by name (letter case ignored); the database is looked up at each open().
    explicit MemQuery(const QString& databaseName);

    void setDatabase(MemDatabase* database);
    void setDatabaseName(const QString& databaseName);

    // Sets the SQL text (one statement); closes the query first. Parameters already set stay.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    // Sets a named integer parameter (":smID" or "smID"; letter case ignored), used by the next
    // open(). Every parameter the SQL names must have a value when it is opened.
    void setParam(QStringView name, qint32 value);
    void clearParams();

    // Runs the SQL and moves to the first (passing) record. Opening an open query does nothing.
    // Throws QueryError (no database of that name, bad SQL, a missing table or parameter); the
    // query then stays closed.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    void first();
    void next();
    // True after the last passing record, for an empty result, and when closed.
    bool eof() const;
    // Number of passing records (0 when closed).
    int recordCount() const;
    // Position of the current record among the passing ones, from 0; recordCount() at eof.
    int recNo() const { return m_cursor; }

    // Moves to the first passing record whose field equals value and returns true; when there is
    // none, returns false and the position stays. Throws QueryError for an unknown field.
    bool locate(QStringView field, qint32 value);

    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    QStringList fieldNames() const { return m_fieldNames; }
    bool hasField(QStringView field) const { return fieldIndex(field) >= 0; }

    // Fields of the current record. Throw QueryError when the query is closed, at eof, or the field
    // is unknown (the message names it).
    qint32 fieldAsInt(QStringView field) const { return current().asInt(field); }
    double fieldAsDouble(QStringView field) const { return current().asDouble(field); }
    QString fieldAsText(QStringView field) const { return current().asText(field); }
    bool fieldIsNull(QStringView field) const { return current().isNull(field); }
    MemRecord current() const;

private:
    friend class MemRecord;
    enum class Kind : quint8 { Null, Integer, Real, Text };
    struct Cell {
        Kind kind = Kind::Null;
        union {
            qint64 integer;
            double real;
        };
        Cell()
            : integer(0) {}
    };

    int fieldIndex(QStringView field) const;
    int requireField(QStringView field) const;
    const Cell& cell(int row, QStringView field) const;
    void applyFilter();

    MemDatabase* m_database = nullptr;
    QString m_databaseName;
    QString m_sql;
    std::vector<std::pair<QString, qint32>> m_params;
    bool m_open = false;
    QStringList m_fieldNames;
    std::vector<Cell> m_cells;    // row-major, m_fieldNames.size() per row
    std::vector<QString> m_texts; // text cells hold an index into this
    int m_rowCount = 0;
    Filter m_filter;
    bool m_filtered = false;
    std::vector<int> m_visible; // rows that pass, in order
    int m_cursor = 0;
};

} // namespace tamso
