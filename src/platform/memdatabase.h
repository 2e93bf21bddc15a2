#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

struct sqlite3;

namespace tamso {

// A new private in-memory connection, hardened as every MemDatabase connection is; the caller
// closes it. Touches no registered instance, so any thread may open one. Throws SqliteError.
sqlite3* openHardenedConnection();

// The in-memory SQL database the views keep their tables in: one SQLite connection to a private
// in-memory database. Every live instance is registered under its name, so a query can be bound
// to it by name; names match without regard to letter case ("MemDB" finds "MEMDB").
//
// The connection is opened on first use and hardened (defensive mode, untrusted schemas), so
// loading a table file cannot change the connection itself. close() ends the connection, which
// drops every table; a later use starts again with an empty database.
//
// Not copyable; single-threaded like the window that owns it.
class MemDatabase {
public:
    // Throws std::invalid_argument when name is empty or already used by a live instance.
    explicit MemDatabase(const QString& name);
    ~MemDatabase();
    MemDatabase(const MemDatabase&) = delete;
    MemDatabase& operator=(const MemDatabase&) = delete;

    const QString& name() const { return m_name; }

    // The live instance of that name (letter case ignored), or nullptr.
    static MemDatabase* find(QStringView name);

    // True when the database holds a table of that name (letter case ignored, like SQL names).
    bool hasTable(QStringView table) const;
    // Names of the tables held, sorted.
    QStringList tableNames() const;

    bool isOpen() const { return m_db != nullptr; }
    // Drops every table by ending the connection. Safe to call when not open.
    void close();

    // The connection, opened on first use. Throws SqliteError when SQLite cannot open one.
    sqlite3* handle();

private:
    QString m_name;
    sqlite3* m_db = nullptr;
};

} // namespace tamso
