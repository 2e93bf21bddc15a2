#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tamso {

// The public keys whose signatures make an update file or manifest trusted.
class TrustedKeys {
public:
    // Adds a kPublicKeySize-byte key; returns false (and adds nothing) for any other size.
    bool add(const QByteArray& publicKey);
    const QList<QByteArray>& keys() const { return m_keys; }
    bool isEmpty() const { return m_keys.isEmpty(); }

private:
    QList<QByteArray> m_keys;
};

// Setting/update.pub in programDir.
QString trustedKeyFile(const QString& programDir);

} // namespace tamso
