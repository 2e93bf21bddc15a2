/*
 * Wraps SQLite's C interface: a statement owner that prepares exactly one statement, binds
 * parameters, steps through rows and reads columns. Helpers run SQL that returns no rows, print
 * doubles the way SQLite does and quote identifiers. Failures of prepare, bind, step and exec
 * become SqliteError carrying SQLite's message. The statement keeps its connection pointer to
 * fetch that message, and a move hands both pointers over, leaving the source empty.
 */
#include "platform/sqlitestatement.h"

#include <sqlite3.h>

#include <utility>

namespace tamso {

namespace {

bool onlyBlanksAndComments(const char* text) {
    const char* p = text;
    while (*p != '\0') {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p != '\0' && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            p += 2;
            while (*p != '\0' && !(p[0] == '*' && p[1] == '/'))
                ++p;
            if (*p != '\0')
                p += 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, QByteArrayView sql)
    : m_db(db) {
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        throw SqliteError(sqlite3_errmsg(db));
    // Prepare succeeds without a statement when sql holds only blanks or comments, so that case is
    // caught here.
    if (m_stmt == nullptr)
        throw SqliteError("no SQL statement given");
    // The tail points into sql, which need not be zero-terminated: copy what is left.
    const QByteArray rest(tail, sql.data() + sql.size() - tail);
    if (!onlyBlanksAndComments(rest.constData())) {
        // Finalized before throwing because the destructor does not run for a constructor that
        // throws.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw SqliteError("only one SQL statement may be given");
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw SqliteError(sqlite3_errmsg(m_db));
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteError(sqlite3_errmsg(m_db));
}

void SqliteStatement::reset() {
    // Rewinds the statement for another run and clears every binding, so a parameter not bound
    // again reads as NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void SqliteStatement::bindInt64(int index, qint64 value) {
    check(sqlite3_bind_int64(m_stmt, index, value));
}

void SqliteStatement::bindDouble(int index, double value) {
    check(sqlite3_bind_double(m_stmt, index, value));
}

void SqliteStatement::bindText(int index, const QByteArray& utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so utf8 may go away once the call returns.
    check(sqlite3_bind_text64(m_stmt, index, utf8.constData(),
                              static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
}

void SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(m_stmt, index));
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

qint64 SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The byte count is read after the text call, which may convert the value; the explicit length
    // keeps embedded zero bytes.
    return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
}

bool SqliteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void execSql(sqlite3* db, QByteArrayView sql) {
    const QByteArray text = sql.toByteArray();
    char* error = nullptr;
    if (sqlite3_exec(db, text.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's exec error text is preferred; it is freed before throwing because the
        // std::string already holds a copy.
        const std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw SqliteError(message);
    }
}

QString sqliteDoubleText(double value) {
    char buffer[64];
    // The ! flag keeps a ".0" on whole numbers, giving 1234.0 rather than 1234.
    sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", value);
    return QString::fromLatin1(buffer);
}

QByteArray QuoteIdentifier(const QString& name) {
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace tamso
