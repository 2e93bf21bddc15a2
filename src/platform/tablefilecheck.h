#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

namespace tamso {

// The checks a table file passes before anything of it is copied, shared by every way of loading
// one. Each throws TableFileError naming the file and the fault.

// The schema name a table file is attached under while it is checked and copied.
inline constexpr const char* kTableFileSchema = "tamso_src";

struct SourceIndex {
    QString name;
    bool unique = false;
    QByteArray terms;
};

// The one table of a file, rebuilt as SQL of our own.
struct SourceTable {
    QString name;
    QByteArray createSql;
    QList<SourceIndex> indexes;
};

// The cheap checks SQLite itself leaves to the first read of a damaged page, on the first 100
// bytes of the file and its size: the header must be that of a SQLite 3 file, and the file must
// hold every page the header counts, in whole pages.
void checkTableFileHeader(const QString& fileName, const QByteArray& header, qint64 size);
// The same, read from the file on disk.
void checkTableFileHeader(const QString& fileName);

// Refuses a file whose write-ahead log or hot rollback journal beside it still holds a writer's
// changes: loading reads the file alone, so the table would load older than it is, or half-written.
void checkNoUnfinishedChanges(const QString& fileName);

// On a connection with the file attached as kTableFileSchema: reads the one table the file
// declares, refuses a file that records another table than expectedTable (when not empty; names
// compare as SQLite compares them), then runs SQLite's structure check over every page.
SourceTable checkAttachedTableFile(sqlite3* db, const QString& fileName,
                                   const QString& expectedTable);

} // namespace tamso
