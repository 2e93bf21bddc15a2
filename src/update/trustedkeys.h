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

    // The program's trusted keys: the key text built into the program (may be empty) and the
    // one-line key file keyFileName when it exists (Setting/update.pub in the program
    // directory). A text or file that is not a valid public key is logged and left out.
    static TrustedKeys load(const QString& builtInKeyText, const QString& keyFileName);

private:
    QList<QByteArray> m_keys;
};

// Setting/update.pub in programDir.
QString trustedKeyFile(const QString& programDir);

} // namespace tamso
