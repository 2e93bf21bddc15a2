#include "platform/tablefileimage.h"

#include "platform/memdatabase.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"
#include "platform/tablefileattachment.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace tamso {

namespace {

std::shared_ptr<CheckedTableFile> readTableFileImage(const QString& fileName,
                                                     const QString& expectedTable) {
    const QFileInfo info(fileName);
    if (!info.exists())
        throw TableFileError(fileName, QStringLiteral("does not exist"));
    if (!info.isFile())
        throw TableFileError(fileName, QStringLiteral("is not a file"));
    auto file = std::make_shared<CheckedTableFile>();
    file->fileName = fileName;
    file->expectedTable = expectedTable;
    if (info.size() > kLargestTableFileImage) {
        file->inPlace = true;
        return file;
    }
    QFile reader(fileName);
    if (!reader.open(QIODevice::ReadOnly))
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + reader.errorString());
    file->image = reader.readAll();
    if (reader.error() != QFileDevice::NoError)
        throw TableFileError(fileName, QStringLiteral("cannot be read: ") + reader.errorString());
    const QByteArray& image = file->image;
    checkTableFileHeader(fileName, image.first(std::min<qsizetype>(100, image.size())),
                         image.size());
    checkNoUnfinishedChanges(fileName);
    TableFileAttachment::markImageReadable(file->image);
    return file;
}

} // namespace

TableFileCheck::TableFileCheck(const QString& fileName, const QString& expectedTable)
    : m_connection(nullptr, sqlite3_close_v2) {
    std::shared_ptr<CheckedTableFile> file = readTableFileImage(fileName, expectedTable);
    if (!file->inPlace) {
        try {
            m_connection.reset(openHardenedMemoryConnection());
            m_attachment = std::make_unique<TableFileAttachment>(m_connection.get(), nullptr,
                                                                 fileName, file->image);
            file->table = readAttachedTableFile(m_connection.get(), fileName, expectedTable);
        } catch (const SqliteError& error) {
            throw TableFileError(fileName, QStringLiteral("cannot be loaded: ") +
                                               QString::fromUtf8(error.what()));
        }
    }
    m_file = std::move(file);
}

// The attachment goes before the connection it is on.
TableFileCheck::~TableFileCheck() {
    m_attachment.reset();
}

void TableFileCheck::checkStructure() {
    if (m_file->inPlace)
        return;
    try {
        checkAttachedStructure(m_connection.get(), m_file->fileName);
    } catch (const SqliteError& error) {
        throw TableFileError(m_file->fileName, QStringLiteral("cannot be loaded: ") +
                                                   QString::fromUtf8(error.what()));
    }
}

} // namespace tamso
