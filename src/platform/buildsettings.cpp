/*
 * Each function turns a macro fixed at build time into a value. Only compiledMinimumKeyListVersion
 * returns a number; the others return strings.
 */
#include "platform/buildsettings.h"

namespace tamso {

QString compiledDataKey() {
    return QStringLiteral(TAMSO_DATA_KEY);
}

QString compiledServiceUrl() {
    return QStringLiteral(TAMSO_SERVICE_URL);
}

QString compiledVersion() {
    return QStringLiteral(TAMSO_VERSION);
}

QString compiledUpdatePublicKey() {
    return QStringLiteral(TAMSO_UPDATE_PUBKEY);
}

qint64 compiledMinimumKeyListVersion() {
    return qint64(TAMSO_UPDATE_MIN_KEYS_VERSION);
}

} // namespace tamso
