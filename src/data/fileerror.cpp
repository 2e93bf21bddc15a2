#include "data/fileerror.h"

namespace tamso {

FileError::FileError(const QString& fileName, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, reason).toStdString())
    , m_fileName(fileName) {}

FileWriteError::FileWriteError(const QString& fileName, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, reason).toStdString())
    , m_fileName(fileName) {}

} // namespace tamso
