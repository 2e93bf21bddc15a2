#include "keyfiles.h"

#include "data/datafile.h"
#include "platform/signature.h"

#include <optional>
#include <stdexcept>

namespace tamso {

QByteArray ReadSecretKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parseSecretKey(ReadWholeFile(fileName));
    if (!key)
        throw std::runtime_error("\"" + fileName.toStdString() +
                                 "\" does not hold a base64 Ed25519 secret key");
    return *key;
}

QByteArray ReadPublicKeyFile(const QString& fileName) {
    const std::optional<QByteArray> key = parsePublicKey(ReadWholeFile(fileName));
    if (!key)
        throw std::runtime_error("\"" + fileName.toStdString() +
                                 "\" does not hold a base64 Ed25519 public key");
    return *key;
}

} // namespace tamso
