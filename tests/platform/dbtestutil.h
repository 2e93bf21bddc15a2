#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <ostream>
#include <stdexcept>
#include <string>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tamso::testing {

// Writes a SQLite file with raw SQL, the way an outside tool (or an attacker) would.
inline void writeSqliteFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open(name.constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + name.toStdString());
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot write " + name.toStdString() + ": " + message);
}

} // namespace tamso::testing
