#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace tamso {

class MemDatabase;

// Attaches a table file read-only as kTableFileSchema for the duration of one load or check, and
// detaches it on every path.
class TableFileAttachment {
public:
    // The file itself. A connection that owner closes meanwhile takes the attachment with it.
    TableFileAttachment(MemDatabase& owner, const QString& fileName);
    // The bytes of the file read earlier (see markImageReadable), which must stay unchanged and
    // alive until the attachment ends. owner may be null for a connection of the caller's own.
    TableFileAttachment(sqlite3* db, const MemDatabase* owner, const QString& fileName,
                        const QByteArray& image);
    ~TableFileAttachment();
    TableFileAttachment(const TableFileAttachment&) = delete;
    TableFileAttachment& operator=(const TableFileAttachment&) = delete;

    // An image in memory cannot have a write-ahead log: the header of a file written with one is
    // marked as an ordinary database's, which reads the file alone, as loading does anyway.
    static void markImageReadable(QByteArray& image);

private:
    sqlite3* m_db;
    const MemDatabase* m_owner;
    QString m_fileName;
    bool m_attached = false;
};

} // namespace tamso
