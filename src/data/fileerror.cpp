#include "data/fileerror.h"

namespace tamso {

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

} // namespace tamso
