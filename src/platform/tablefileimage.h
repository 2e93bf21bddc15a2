#pragma once

#include "platform/tablefilecheck.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

struct sqlite3;

namespace tamso {

class MemDatabase;
class TableFileAttachment;

// A table file read whole, with what its one table declares, ready to be copied. The copy reads
// these very bytes, so what was checked is what is loaded, even when the file is replaced
// meanwhile. Never changed once made, so threads may read it together.
struct CheckedTableFile {
    QString fileName;
    QString expectedTable;
    // A file larger than kLargestTableFileImage is not read whole: it is checked on the loading
    // connection, from the file itself, right before it is copied (inPlace, image empty).
    bool inPlace = false;
    QByteArray image;
    SourceTable table;
};

inline constexpr qint64 kLargestTableFileImage = qint64(512) << 20;

// The checks of one file, in two steps, on a private connection of its own, so they may run on
// any thread. The constructor reads the file and does every check but the structure check (the
// file exists and is a file, its header, no unfinished changes beside it, its one table,
// expectedTable when not empty); checkStructure() then runs SQLite's structure check, which may
// go on while the copy of file() runs. Both throw TableFileError.
class TableFileCheck {
public:
    TableFileCheck(const QString& fileName, const QString& expectedTable);
    ~TableFileCheck();
    TableFileCheck(const TableFileCheck&) = delete;
    TableFileCheck& operator=(const TableFileCheck&) = delete;

    const std::shared_ptr<const CheckedTableFile>& file() const { return m_file; }
    void checkStructure();

private:
    std::shared_ptr<const CheckedTableFile> m_file;
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> m_connection;
    std::unique_ptr<TableFileAttachment> m_attachment;
};

// Copies a checked file into db as loadTableFile does and returns the table's name. The copy is
// made inside a transaction; before it is committed, awaitStructure (when given) must return, or
// throw the error of the file's structure check, which rolls the copy back and is thrown in its
// place. Throws TableFileError; db is then left as it was.
QString copyCheckedTableFile(MemDatabase& db, const CheckedTableFile& checked,
                             const std::function<void()>& awaitStructure = {});

} // namespace tamso
