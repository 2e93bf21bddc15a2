#pragma once

#include "platform/tablefilecheck.h"

#include <QByteArray>
#include <QString>

namespace tamso {

class MemDatabase;

// A table file read whole and checked, ready to be copied. The copy reads these very bytes, so
// what was checked is what is loaded, even when the file is replaced meanwhile.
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

// Reads fileName and does every check of a load on it (the file exists and is a file, its
// header, no unfinished changes beside it, its one table, expectedTable when not empty, SQLite's
// structure check), on a private connection of its own, so it may run on any thread.
// Throws TableFileError.
CheckedTableFile checkTableFile(const QString& fileName, const QString& expectedTable);

// Copies a checked file into db as loadTableFile does and returns the table's name. Throws
// TableFileError; db is then left as it was.
QString copyCheckedTableFile(MemDatabase& db, const CheckedTableFile& checked);

} // namespace tamso
