/*
 * Builds the messages of the file exceptions and decides whether a failed write should be reported
 * as a full disk.
 */
#include "data/fileerror.h"

namespace tamso {

// std::runtime_error holds the finished message, and the file name is kept apart so callers can
// use it without parsing the message.
FileError::FileError(const QString& fileName, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, reason).toStdString())
    , m_fileName(fileName) {}

FileTooLargeError::FileTooLargeError(const QString& fileName, qint64 limit)
    : FileError(fileName, QStringLiteral("larger than %1 bytes").arg(limit)) {}

FileWriteError::FileWriteError(const QString& fileName, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason).toStdString())
    , m_fileName(fileName) {}

QString writeFailureReason(const QString& systemReason, bool systemSaidFull, qint64 bytesAvailable,
                           qint64 bytesToWrite) {
    // bytesAvailable is -1 when the file system could not be asked.
    const bool full = systemSaidFull || (bytesAvailable >= 0 && bytesAvailable < bytesToWrite);
    if (!full)
        return systemReason;
    // The system's own words stay in the parentheses, so the original cause is still shown.
    return QStringLiteral("磁盘空间不足（%1）").arg(systemReason);
}

} // namespace tamso
