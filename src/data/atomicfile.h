#pragma once

#include "data/fileerror.h"

#include <QByteArray>
#include <QString>

namespace tamso {

// Writes bytes to fileName through a temporary file beside it that replaces it only when complete,
// so a reader never sees half a file and a failure leaves the old file as it was. Throws
// FileWriteError naming the file.
void writeFileAtomically(const QString& fileName, const QByteArray& bytes);

} // namespace tamso
