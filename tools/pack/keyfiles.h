#pragma once

#include <QByteArray>
#include <QString>

namespace tamso {

// Key files of the update channel for tamso-pack's signing commands. Each throws
// std::runtime_error naming the file when it cannot be read or does not hold such a key.
QByteArray readSecretKeyFile(const QString& fileName);
QByteArray readPublicKeyFile(const QString& fileName);

} // namespace tamso
