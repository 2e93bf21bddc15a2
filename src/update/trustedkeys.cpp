/*
 * Keeps a list of distinct 32-byte public keys for verifyDetached to try, and names the file where
 * the installed key is stored.
 */
#include "update/trustedkeys.h"

#include "update/signature.h"

#include <QDir>

namespace tamso {

bool TrustedKeys::add(const QByteArray& publicKey) {
    if (publicKey.size() != kPublicKeySize)
        return false;
    // Adding a key that is already present still returns true but stores nothing, so verification
    // tries each key once.
    if (!m_keys.contains(publicKey))
        m_keys.append(publicKey);
    return true;
}

QString trustedKeyFile(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Setting/update.pub"));
}

} // namespace tamso
