/*
 * Turns an exception into Chinese text for the user by testing its dynamic type in a fixed order.
 * File read, file write and table file errors supply their own reason or message. Query and SQLite
 * errors share one reason, and an allocation failure has another. Any other error falls back to a
 * generic reason, or to its own what() for the full text.
 */
#include "platform/usererror.h"

#include "data/fileerror.h"
#include "platform/memquery.h"
#include "platform/sqlitestatement.h"
#include "platform/tablefile.h"

#include <QDir>

#include <new>

namespace tamso {

QString userErrorReason(const std::exception& error) {
    if (const auto* read = dynamic_cast<const FileError*>(&error))
        return read->userReason();
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error))
        return write->userReason();
    if (const auto* table = dynamic_cast<const TableFileError*>(&error))
        return table->userReason();
    if (dynamic_cast<const QueryError*>(&error) != nullptr ||
        dynamic_cast<const SqliteError*>(&error) != nullptr)
        return QStringLiteral("数据查询出错");
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return QStringLiteral("内存不足");
    return QStringLiteral("程序内部错误");
}

QString userErrorText(const std::exception& error) {
    if (const auto* read = dynamic_cast<const FileError*>(&error))
        return read->userMessage();
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error))
        return write->userMessage();
    // A table file error puts the file name, in native separators, ahead of the same reason
    // userErrorReason gives.
    if (const auto* table = dynamic_cast<const TableFileError*>(&error))
        return QStringLiteral("无法读取数据表文件“%1”：%2")
            .arg(QDir::toNativeSeparators(table->fileName()), table->userReason());
    // These kinds reuse userErrorReason and add a full stop, so the reason and the sentence keep
    // the same wording.
    if (dynamic_cast<const QueryError*>(&error) != nullptr ||
        dynamic_cast<const SqliteError*>(&error) != nullptr ||
        dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return userErrorReason(error) + QStringLiteral("。");
    // Any other error: its own message, which this program's own errors write in Chinese.
    return QString::fromUtf8(error.what());
}

} // namespace tamso
