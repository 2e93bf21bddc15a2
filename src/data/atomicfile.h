#pragma once

#include "data/fileerror.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace tamso {

// Writes bytes to fileName through a temporary file beside it that replaces it only when complete,
// so a reader never sees half a file and a failure leaves the old file as it was. permissions,
// when given, apply from before the first byte is written (a secret is never readable by others).
// Throws FileWriteError naming the file.
void writeFileAtomically(const QString& fileName, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace tamso
