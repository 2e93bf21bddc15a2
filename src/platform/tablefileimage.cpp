/*
 * Reads a table file whole into memory and runs every check of a load on those bytes through a
 * private in-memory connection, so what is checked is exactly what is later copied. A file larger
 * than kLargestTableFileImage is neither read nor checked here; it comes back marked inPlace, with
 * image and table empty.
 */
#include "platform/tablefileimage.h"

#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"
#include "platform/tablefileattachment.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace tamso {

CheckedTableFile checkTableFile(const QString& fileName, const QString& expectedTable) {
    const QFileInfo info(fileName);
    if (!info.exists())
        throw TableFileError(fileName, QStringLiteral("does not exist"));
    if (!info.isFile())
        throw TableFileError(fileName, QStringLiteral("is not a file"));
    CheckedTableFile checked{fileName, expectedTable, false, {}, {}};
    // Beyond this size the whole file is not held in memory, so the checks wait for the loading
    // connection.
    if (info.size() > kLargestTableFileImage) {
        checked.inPlace = true;
        return checked;
    }

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + file.errorString());
    checked.image = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + file.errorString());
    file.close();
    // A file shorter than 100 bytes hands over only what it has, so the header check sees a short
    // header instead of reading past the end.
    checkTableFileHeader(fileName,
                         checked.image.first(std::min<qsizetype>(100, checked.image.size())),
                         checked.image.size());
    checkNoUnfinishedChanges(fileName);
    TableFileAttachment::markImageReadable(checked.image);

    // A SqliteError from opening, attaching or checking becomes a TableFileError naming the file;
    // the connection and the attachment are released before the function returns or throws.
    try {
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> connection(openHardenedMemoryConnection(),
                                                                     sqlite3_close_v2);
        const TableFileAttachment attachment(connection.get(), nullptr, fileName, checked.image);
        checked.table = checkAttachedTableFile(connection.get(), fileName, expectedTable);
    } catch (const SqliteError& error) {
        throw TableFileError(fileName, QStringLiteral("cannot be loaded: ") +
                                           QString::fromUtf8(error.what()));
    }
    return checked;
}

} // namespace tamso
