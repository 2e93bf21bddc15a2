#pragma once

#include <QByteArray>

namespace tamso {

// Writes bytes to standard output. Throws std::runtime_error when that fails.
void writeStdout(const QByteArray& bytes);

} // namespace tamso
