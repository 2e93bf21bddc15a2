#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace tamso {

// An error reported by SQLite; the message carries SQLite's own text.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns one prepared statement and finalizes it on destruction. Only one SQL statement may be
// given: text after it (other than blanks and comments) is an error, so a caller can never run
// more than it asked for.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, QByteArrayView sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    sqlite3_stmt* handle() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    // Returns true while a row is available, false when done; throws SqliteError on failure.
    bool step();
    void reset();
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QByteArray& utf8);
    void bindNull(int index);

    int columnCount() const;
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    bool columnIsNull(int column) const;

private:
    void check(int rc) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs SQL without results (one or more statements of our own making, never outside text).
void execSql(sqlite3* db, QByteArrayView sql);

// The text SQLite gives for a double ("%!.15g": 1234.0, 0.5, 1e+20).
QString sqliteDoubleText(double value);

// Quotes an identifier for SQL: "name" with inner quotes doubled.
QByteArray QuoteIdentifier(const QString& name);

} // namespace tamso
