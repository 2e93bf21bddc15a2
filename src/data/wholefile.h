#pragma once

#include "data/fileerror.h"
#include "data/readlimits.h"

#include <QByteArray>
#include <QString>

namespace tamso {

// Reads a whole file. Throws FileError when it cannot be opened or read, FileTooLargeError when it
// holds more than limit bytes.
QByteArray readWholeFile(const QString& fileName, qsizetype limit = kMaxDataFileSize);

} // namespace tamso
