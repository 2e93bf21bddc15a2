#include "update/trustedkeys.h"

#include "data/wholefile.h"
#include "platform/platformlog.h"
#include "update/signature.h"

#include <QDir>
#include <QFileInfo>

namespace tamso {

namespace {

// A key file is one short line; anything much longer is not a key.

} // namespace

bool TrustedKeys::add(const QByteArray& publicKey) {
    if (publicKey.size() != kPublicKeySize)
        return false;
    if (!m_keys.contains(publicKey))
        m_keys.append(publicKey);
    return true;
}

TrustedKeys TrustedKeys::load(const QString& builtInKeyText, const QString& keyFileName) {
    TrustedKeys keys;
    if (!builtInKeyText.trimmed().isEmpty()) {
        if (const auto key = parsePublicKey(builtInKeyText.toLatin1()))
            keys.add(*key);
        else
            qCWarning(lcPlatform) << "the built-in update key is not a base64 Ed25519 public key";
    }
    if (!QFileInfo::exists(keyFileName))
        return keys;
    QByteArray text;
    try {
        text = readWholeFile(keyFileName, kMaxKeyTextSize);
    } catch (const FileError& error) {
        qCWarning(lcPlatform) << "update key file not used:" << error.what();
        return keys;
    }
    if (const auto key = parsePublicKey(text))
        keys.add(*key);
    else
        qCWarning(lcPlatform) << "update key file" << keyFileName
                              << "does not hold one base64 Ed25519 public key";
    return keys;
}

QString trustedKeyFile(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Setting/update.pub"));
}

} // namespace tamso
