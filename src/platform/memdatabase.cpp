/*
 * Keeps a process-wide list of live MemDatabase instances for lookup by name. Each instance's
 * private in-memory SQLite connection is opened lazily and hardened before it is handed out. A
 * hardening step that fails closes the connection and throws SqliteError. close() drops only the
 * connection: the instance stays registered until destroyed, and its next handle() opens an empty
 * database.
 */
#include "platform/memdatabase.h"

#include "platform/dblog.h"
#include "platform/sqlitestatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamso {

namespace {

// A function-local static exists from its first call, whatever order other statics are initialised
// in.
std::vector<MemDatabase*>& registry() {
    static std::vector<MemDatabase*> instances;
    return instances;
}

// Table files come from outside: nothing in a file's schema may alter the connection or run
// functions with side effects. A connection on which any of this did not take is not used.
void harden(sqlite3* db) {
    static constexpr struct {
        int option;
        int value;
        const char* name;
    } kSettings[] = {
        {SQLITE_DBCONFIG_DEFENSIVE, 1, "defensive mode"},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, "untrusted schemas"},
        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, "triggers off"},
        {SQLITE_DBCONFIG_ENABLE_VIEW, 0, "views off"},
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, "extensions off"},
    };
    for (const auto& setting : kSettings) {
        // applied starts at -1, which matches none of the values, so a setting counts only when
        // SQLite reports back exactly the value asked for.
        int applied = -1;
        const int rc = sqlite3_db_config(db, setting.option, setting.value, &applied);
        if (rc != SQLITE_OK || applied != setting.value)
            throw SqliteError(std::string("cannot set up the in-memory database: ") + setting.name +
                              " did not apply (" + sqlite3_errstr(rc) + ")");
    }
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);
    // A negative value only reads the limit back, so this checks that the call above took.
    if (sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1) != 1)
        throw SqliteError("cannot set up the in-memory database: the limit of one attached file "
                          "did not apply");
}

} // namespace

MemDatabase::MemDatabase(const QString& name)
    : m_name(name) {
    if (name.isEmpty())
        throw std::invalid_argument("a database needs a name");
    // Names collide without regard to case: while "MemDB" lives, "MEMDB" is refused.
    if (find(name) != nullptr)
        throw std::invalid_argument("a database named \"" + name.toStdString() +
                                    "\" already exists");
    registry().push_back(this);
}

MemDatabase::~MemDatabase() {
    close();
    auto& instances = registry();
    instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
}

MemDatabase* MemDatabase::find(QStringView name) {
    for (MemDatabase* db : registry()) {
        if (QStringView(db->m_name).compare(name, Qt::CaseInsensitive) == 0)
            return db;
    }
    return nullptr;
}

sqlite3* openHardenedConnection() {
    sqlite3* db = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's per-connection locking, so a connection must stay on
    // one thread.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY |
                      SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(":memory:", &db, flags, nullptr) != SQLITE_OK) {
        // A failed open may still return a handle that carries the reason; it is closed either
        // way, and a null one is reported as out of memory.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw SqliteError("cannot open the in-memory database: " + message);
    }
    try {
        harden(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

sqlite3* MemDatabase::handle() {
    if (m_db == nullptr)
        m_db = openHardenedConnection();
    return m_db;
}

void MemDatabase::close() {
    if (m_db == nullptr)
        return;
    // close_v2 defers the release if a statement is still alive; none of ours outlives a call.
    if (sqlite3_close_v2(m_db) != SQLITE_OK)
        qCWarning(lcDb).noquote() << QStringLiteral("database %1 cannot be closed: %2")
                                         .arg(m_name, QString::fromUtf8(sqlite3_errmsg(m_db)));
    // Cleared even when closing failed, so the next handle() opens a fresh, empty database.
    m_db = nullptr;
}

bool MemDatabase::hasTable(QStringView table) const {
    // A database that was never opened holds no tables, so these lookups do not open a connection.
    if (m_db == nullptr)
        return false;
    SqliteStatement stmt(m_db, "select 1 from main.sqlite_schema where type='table' and "
                               "name=?1 collate nocase");
    stmt.bindText(1, table.toUtf8());
    return stmt.step();
}

QStringList MemDatabase::tableNames() const {
    QStringList names;
    if (m_db == nullptr)
        return names;
    SqliteStatement stmt(m_db, "select name from main.sqlite_schema where type='table' and "
                               "name not like 'sqlite\\_%' escape '\\' order by name");
    while (stmt.step())
        names.append(stmt.columnText(0));
    return names;
}

} // namespace tamso
