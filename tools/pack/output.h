#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

// Writes bytes to fileName through a temporary file that replaces it only when complete, so a
// failure leaves nothing half-written. Throws std::runtime_error naming the file.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

// Writes bytes to standard output. Throws std::runtime_error when that fails.
void WriteStdout(const QByteArray& bytes);

} // namespace tamso
