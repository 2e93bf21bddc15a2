/*
 * Runs a read-only SQL query against a MemDatabase, given directly or found by name at open, and
 * copies the whole result into memory. Cells are stored row-major in one vector, and text is kept
 * in a side vector that each text cell indexes. An optional filter picks the visible rows, and the
 * cursor walks only those rows. Parameters must be named; they are matched without prefix or
 * letter case and bound as integers. MemRecord reads one row's fields and converts between
 * integer, real and text.
 */
#include "platform/memquery.h"

#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace tamso {

namespace {

// A leading :, @ or $ is dropped and the rest lowercased, so ":Id", "@ID" and "id" are the same
// parameter.
QString parameterKey(QStringView name) {
    QStringView bare = name;
    if (!bare.isEmpty() && (bare.front() == u':' || bare.front() == u'@' || bare.front() == u'$'))
        bare = bare.mid(1);
    return bare.toString().toLower();
}

// Saturates instead of overflowing the cast. NaN gives 0, values beyond qint64 clamp to its ends,
// and the rest truncate toward zero: 2.9 gives 2, -2.9 gives -2.
qint64 truncateReal(double value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    if (value >= static_cast<double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value);
}

[[noreturn]] void fail(const QString& message) {
    throw QueryError(message.toStdString());
}

} // namespace

MemQuery::MemQuery(MemDatabase* database)
    : m_database(database) {}

MemQuery::MemQuery(const QString& databaseName)
    : m_databaseName(databaseName) {}

// Each setter closes the query, since the copied rows belong to the old source or SQL.
void MemQuery::setDatabase(MemDatabase* database) {
    close();
    m_database = database;
    m_databaseName.clear();
}

void MemQuery::setDatabaseName(const QString& databaseName) {
    close();
    m_database = nullptr;
    m_databaseName = databaseName;
}

void MemQuery::setSql(const QString& sql) {
    close();
    m_sql = sql;
}

// Setting a name again overwrites its value, so each key appears once in m_params.
void MemQuery::setParam(QStringView name, qint32 value) {
    const QString key = parameterKey(name);
    for (auto& [k, v] : m_params) {
        if (k == key) {
            v = value;
            return;
        }
    }
    m_params.emplace_back(key, value);
}

void MemQuery::clearParams() {
    m_params.clear();
}

void MemQuery::open() {
    if (m_open)
        return;
    // A directly given database wins over a name. The name is looked up on each open, so it binds
    // to whichever instance holds it then.
    MemDatabase* database = m_database;
    if (database == nullptr) {
        database = MemDatabase::find(m_databaseName);
        if (database == nullptr)
            fail(QStringLiteral("no database named \"%1\"").arg(m_databaseName));
    }
    if (m_sql.trimmed().isEmpty())
        fail(QStringLiteral("the query has no SQL text"));

    try {
        sqlite3* db = database->handle();
        SqliteStatement stmt(db, m_sql.toUtf8());
        // A query only reads: anything else would change the views' shared tables.
        if (sqlite3_stmt_readonly(stmt.handle()) == 0)
            fail(QStringLiteral("query \"%1\" would change the database").arg(m_sql));
        // SQLite numbers parameters from 1. Every parameter must be named and have a value, or
        // open fails before any row is read.
        const int parameterCount = sqlite3_bind_parameter_count(stmt.handle());
        for (int i = 1; i <= parameterCount; ++i) {
            const char* rawName = sqlite3_bind_parameter_name(stmt.handle(), i);
            if (rawName == nullptr)
                fail(QStringLiteral("query \"%1\" has an unnamed parameter").arg(m_sql));
            const QString name = QString::fromUtf8(rawName);
            const QString key = parameterKey(name);
            bool found = false;
            for (const auto& [k, v] : m_params) {
                if (k == key) {
                    stmt.bindInt64(i, v);
                    found = true;
                }
            }
            if (!found)
                fail(QStringLiteral("query \"%1\": parameter %2 has no value").arg(m_sql, name));
        }

        const int columns = stmt.columnCount();
        QStringList names;
        for (int c = 0; c < columns; ++c)
            names.append(QString::fromUtf8(sqlite3_column_name(stmt.handle(), c)));
        // Rows are gathered in locals and moved into the members only after the last step, so a
        // failure part way leaves the members as they were.
        std::vector<Cell> cells;
        std::vector<QString> texts;
        int rows = 0;
        sqlite3_stmt* raw = stmt.handle();
        while (stmt.step()) {
            for (int c = 0; c < columns; ++c) {
                Cell cell;
                switch (sqlite3_column_type(raw, c)) {
                case SQLITE_INTEGER:
                    cell.kind = Kind::Integer;
                    cell.integer = sqlite3_column_int64(raw, c);
                    break;
                case SQLITE_FLOAT:
                    cell.kind = Kind::Real;
                    cell.real = sqlite3_column_double(raw, c);
                    break;
                case SQLITE_NULL:
                    break;
                // A text cell stores its position in texts in its integer field: the third text
                // read gets 2. That keeps every cell the same small size.
                default: // text, and blobs read as text
                    cell.kind = Kind::Text;
                    cell.integer = static_cast<qint64>(texts.size());
                    texts.push_back(stmt.columnText(c));
                    break;
                }
                cells.push_back(cell);
            }
            ++rows;
        }
        m_fieldNames = std::move(names);
        m_cells = std::move(cells);
        m_texts = std::move(texts);
        m_rowCount = rows;
    } catch (const SqliteError& error) {
        fail(QStringLiteral("query \"%1\" failed: %2").arg(m_sql, QString::fromUtf8(error.what())));
    }
    m_open = true;
    m_visible.clear();
    // If the filter throws, the query is closed again and the rows just read are dropped before
    // the error goes on.
    try {
        applyFilter();
    } catch (...) {
        close();
        throw;
    }
}

void MemQuery::close() {
    m_open = false;
    m_fieldNames.clear();
    m_cells.clear();
    m_texts.clear();
    m_visible.clear();
    m_rowCount = 0;
    m_cursor = 0;
}

// The filter applies only while filtering is on and a filter is set; otherwise every row is
// visible. Each rebuild puts the cursor back on the first visible row.
void MemQuery::applyFilter() {
    std::vector<int> visible;
    visible.reserve(static_cast<std::size_t>(m_rowCount));
    for (int row = 0; row < m_rowCount; ++row) {
        if (!m_filtered || !m_filter || m_filter(MemRecord(*this, row)))
            visible.push_back(row);
    }
    m_visible = std::move(visible);
    m_cursor = 0;
}

void MemQuery::first() {
    m_cursor = 0;
}

// The cursor stops one past the last visible row, where eof() turns true.
void MemQuery::next() {
    if (m_cursor < static_cast<int>(m_visible.size()))
        ++m_cursor;
}

bool MemQuery::eof() const {
    return !m_open || m_cursor >= static_cast<int>(m_visible.size());
}

int MemQuery::recordCount() const {
    return m_open ? static_cast<int>(m_visible.size()) : 0;
}

// Matches by the cell's stored kind: 5 finds an integer 5, a real 5.0 or the text "5", but not "
// 5" or "05". Only visible rows are searched. The cursor moves to the first match and stays put
// when nothing matches.
bool MemQuery::locate(QStringView field, qint32 value) {
    if (!m_open)
        fail(QStringLiteral("locate on a closed query"));
    const int column = requireField(field);
    const qsizetype columns = m_fieldNames.size();
    for (int i = 0; i < static_cast<int>(m_visible.size()); ++i) {
        // Cells are row-major, so row r, column c is at r * columns + c: with 3 columns, row 2
        // column 1 is cell 7.
        const Cell& c = m_cells[static_cast<std::size_t>(m_visible[i] * columns + column)];
        const bool equal = (c.kind == Kind::Integer && c.integer == value) ||
                           (c.kind == Kind::Real && c.real == static_cast<double>(value)) ||
                           (c.kind == Kind::Text &&
                            m_texts[static_cast<std::size_t>(c.integer)] == QString::number(value));
        if (equal) {
            m_cursor = i;
            return true;
        }
    }
    return false;
}

void MemQuery::setFilter(Filter filter) {
    m_filter = std::move(filter);
    if (m_open && m_filtered)
        applyFilter();
}

// Rebuilds the visible rows even when the flag is unchanged, which resets the cursor. If the
// filter throws, the previous flag comes back, and the visible rows and cursor are left untouched.
void MemQuery::setFiltered(bool on) {
    const bool before = m_filtered;
    m_filtered = on;
    if (m_open) {
        try {
            applyFilter();
        } catch (...) {
            m_filtered = before;
            throw;
        }
    }
}

// The record holds the underlying row index, not the cursor, so it keeps reading the same row
// after the cursor moves. It reads through this query's stored cells.
MemRecord MemQuery::current() const {
    if (!m_open)
        fail(QStringLiteral("query \"%1\" is not open").arg(m_sql));
    if (eof())
        fail(QStringLiteral("query \"%1\" has no current record").arg(m_sql));
    return MemRecord(*this, m_visible[static_cast<std::size_t>(m_cursor)]);
}

int MemQuery::fieldIndex(QStringView field) const {
    // Callers mostly spell a field as the table does: an exact match is found far faster than
    // one without regard to case, which is needed only when that fails.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (QStringView(m_fieldNames[i]) == field)
            return i;
    }
    // Example: with fields "Id" and "ID", asking for "ID" finds the second by exact match, while
    // "id" falls through to here and finds the first.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (QStringView(m_fieldNames[i]).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int MemQuery::requireField(QStringView field) const {
    const int index = fieldIndex(field);
    if (index < 0)
        fail(QStringLiteral("field \"%1\" not found in query \"%2\"").arg(field, m_sql));
    return index;
}

const MemQuery::Cell& MemQuery::cell(int row, QStringView field) const {
    const int column = requireField(field);
    return m_cells[static_cast<std::size_t>(row * m_fieldNames.size() + column)];
}

// Any kind becomes a 32-bit integer. Text is trimmed and parsed as a whole integer first, then as
// a number truncated toward zero; text that fails both, and null, give 0.
qint32 MemRecord::asInt(QStringView field) const {
    const MemQuery::Cell& c = m_query->cell(m_row, field);
    qint64 value = 0;
    switch (c.kind) {
    case MemQuery::Kind::Integer:
        value = c.integer;
        break;
    case MemQuery::Kind::Real:
        value = truncateReal(c.real);
        break;
    case MemQuery::Kind::Text: {
        const QString& text = m_query->m_texts[static_cast<std::size_t>(c.integer)];
        bool ok = false;
        value = text.trimmed().toLongLong(&ok);
        if (!ok)
            value = truncateReal(text.trimmed().toDouble());
        break;
    }
    case MemQuery::Kind::Null:
        break;
    }
    // Keeps the low 32 bits in two's complement: 4294967297 gives 1, and 2147483648 gives
    // -2147483648.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(value)));
}

// Text is trimmed and parsed as a number; text that does not parse, and null, give 0.0.
double MemRecord::asDouble(QStringView field) const {
    const MemQuery::Cell& c = m_query->cell(m_row, field);
    switch (c.kind) {
    case MemQuery::Kind::Integer:
        return static_cast<double>(c.integer);
    case MemQuery::Kind::Real:
        return c.real;
    case MemQuery::Kind::Text:
        return m_query->m_texts[static_cast<std::size_t>(c.integer)].trimmed().toDouble();
    case MemQuery::Kind::Null:
        break;
    }
    return 0.0;
}

// Null gives a null QString, not "0". Reals are formatted by sqliteDoubleText.
QString MemRecord::asText(QStringView field) const {
    const MemQuery::Cell& c = m_query->cell(m_row, field);
    switch (c.kind) {
    case MemQuery::Kind::Integer:
        return QString::number(c.integer);
    case MemQuery::Kind::Real:
        return sqliteDoubleText(c.real);
    case MemQuery::Kind::Text:
        return m_query->m_texts[static_cast<std::size_t>(c.integer)];
    case MemQuery::Kind::Null:
        break;
    }
    return QString();
}

// Only a stored SQL NULL counts; empty text or 0 is not null.
bool MemRecord::isNull(QStringView field) const {
    return m_query->cell(m_row, field).kind == MemQuery::Kind::Null;
}

} // namespace tamso
