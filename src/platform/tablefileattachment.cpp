#include "platform/tablefileattachment.h"

#include "platform/dblog.h"
#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefilecheck.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace tamso {

TableFileAttachment::TableFileAttachment(MemDatabase& owner, const QString& fileName)
    : m_db(owner.handle())
    , m_owner(&owner)
    , m_fileName(fileName) {
    // Read-only and immutable: SQLite takes no lock and neither opens nor creates a journal, a
    // -wal or a -shm file beside it, so the data folder stays exactly as it is (and may be
    // read-only) whatever journal mode the file was written in. A -wal left beside the file by its
    // writer is not read: the table file is the file itself.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()).toEncoded() +
                           "?mode=ro&immutable=1";
    SqliteStatement attach(m_db, "attach database ?1 as tamso_src");
    attach.bindText(1, uri);
    attach.step();
    m_attached = true;
}

TableFileAttachment::TableFileAttachment(sqlite3* db, const MemDatabase* owner,
                                         const QString& fileName, const QByteArray& image)
    : m_db(db)
    , m_owner(owner)
    , m_fileName(fileName) {
    SqliteStatement(m_db, "attach database ':memory:' as tamso_src").step();
    m_attached = true;
    // Read-only: SQLite neither writes to the bytes nor frees them.
    auto* bytes = reinterpret_cast<unsigned char*>(const_cast<char*>(image.constData()));
    const int rc = sqlite3_deserialize(m_db, kTableFileSchema, bytes, image.size(), image.size(),
                                       SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK)
        throw SqliteError(sqlite3_errstr(rc));
}

TableFileAttachment::~TableFileAttachment() {
    if (!m_attached || (m_owner != nullptr && !m_owner->isOpen()))
        return;
    if (sqlite3_exec(m_db, "detach database tamso_src", nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcDb).noquote() << QStringLiteral("table file \"%1\" stays attached: %2")
                                         .arg(QDir::toNativeSeparators(m_fileName),
                                              QString::fromUtf8(sqlite3_errmsg(m_db)));
}

void TableFileAttachment::markImageReadable(QByteArray& image) {
    // Bytes 18 and 19 of the header: the write and read format, 2 for a write-ahead log.
    if (image.size() < 20)
        return;
    if (image.at(18) == 2)
        image[18] = 1;
    if (image.at(19) == 2)
        image[19] = 1;
}

} // namespace tamso
