#include "keyfiles.h"

#include "data/datafile.h"
#include "data/wholefile.h"
#include "update/signature.h"

#include <optional>
#include <stdexcept>

namespace tamso {

QByteArray readSecretKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parseSecretKey(readWholeFile(fileName));
    if (!key)
        throw std::runtime_error("\"" + fileName.toStdString() +
                                 "\" does not hold a base64 Ed25519 secret key");
    return *key;
}

QByteArray readPublicKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parsePublicKey(readWholeFile(fileName));
    if (!key)
        throw std::runtime_error("\"" + fileName.toStdString() +
                                 "\" does not hold a base64 Ed25519 public key");
    return *key;
}

} // namespace tamso
