/*
 * Decides which release keys the program trusts. A root key comes from the key file, or else from
 * the built-in text, and is carried forward through any root rotations. It must have signed
 * keys.json under the key-list domain, and the keys listed there that are active now are returned.
 * Every failure checked here ends in an empty key set.
 */
#include "update/channelkeys.h"

#include "update/localfiles.h"
#include "update/rootrotation.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"
#include "update/updaterlog.h"

#include <QDir>
#include <QFileInfo>

namespace tamso {

namespace {

// A small file of the program directory; std::nullopt (logged) when it cannot be read or is not
// a regular file.
std::optional<QByteArray> readSmallFile(const QString& fileName, qsizetype limit) {
    try {
        // Read errors arrive as FileError and are turned into nullopt here.
        return readRegularFile(fileName, limit);
    } catch (const FileError& error) {
        qCWarning(lcUpdater).noquote() << "cannot read" << fileName << "-" << error.what();
        return std::nullopt;
    }
}

} // namespace

std::optional<QByteArray> loadRootKey(const QString& builtInKeyText, const QString& keyFileName) {
    // A key file, once present, overrides the built-in key. If it does not hold a key there is no
    // fallback to the built-in text, and no root is trusted.
    if (QFileInfo::exists(keyFileName)) {
        const std::optional<QByteArray> text = readSmallFile(keyFileName, kMaxKeyTextSize);
        const std::optional<QByteArray> key = text ? parsePublicKey(*text) : std::nullopt;
        if (!key)
            qCWarning(lcUpdater).noquote()
                << keyFileName << "does not hold a base64 public key; no root key is trusted";
        return key;
    }
    // With no key file and no built-in text there is no root, and nothing is logged.
    if (builtInKeyText.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> key = parsePublicKey(builtInKeyText.toLatin1());
    if (!key)
        qCWarning(lcUpdater) << "the built-in update key is not a base64 public key";
    return key;
}

InstalledKeyFiles InstalledKeyFiles::in(const QString& programDir) {
    // The rotations, the key list and its signature all lie in Setting below the program
    // directory.
    const QDir setting(QDir(programDir).filePath(QStringLiteral("Setting")));
    return {setting.filePath(QStringLiteral("roots")),
            setting.filePath(QStringLiteral("keys.json")),
            setting.filePath(QStringLiteral("keys.sig"))};
}

VerifiedKeyList verifyKeyList(const QByteArray& root, QByteArrayView rotationsText,
                              const QByteArray& keyList, QByteArrayView signatureText) {
    VerifiedKeyList verified;
    // An absent rotations file arrives here as empty text from installedReleaseKeys.
    const std::optional<std::vector<RootRotation>> rotations = parseRootRotations(rotationsText);
    if (!rotations) {
        verified.error = QStringLiteral("the root rotations are damaged");
        return verified;
    }
    // The key list must be signed by the root the rotations lead to, not necessarily by the
    // configured one.
    verified.root = followRootRotations(root, *rotations);
    TrustedKeys signer;
    const std::optional<QByteArray> signature = parseSignature(signatureText);
    // A root the signer refuses, an unparsable signature and a failed check all give the same
    // error.
    if (!signer.add(verified.root) || !signature ||
        !verifyDetached(signedBytes(kKeyListDomain, keyList), *signature, signer)) {
        verified.error = QStringLiteral("keys.json is not signed by the root key");
        return verified;
    }
    // The list is parsed only after its signature is verified.
    ReleaseKeyListParse parsed = parseReleaseKeyList(keyList);
    if (!parsed.list) {
        verified.error = parsed.error;
        return verified;
    }
    // The root signs only key lists; a list that makes it a release key would let the offline
    // key sign manifests and program files, which the list could never retire.
    for (const ReleaseKey& key : parsed.list->keys)
        if (key.publicKey == verified.root) {
            verified.error = QStringLiteral("keys.json names the root key as a release key");
            return verified;
        }
    // On success the error stays empty and list is set.
    verified.list = std::move(parsed.list);
    return verified;
}

TrustedKeys installedReleaseKeys(const QString& programDir, const QString& builtInKeyText,
                                 const QDateTime& now) {
    const std::optional<QByteArray> root = loadRootKey(builtInKeyText, trustedKeyFile(programDir));
    if (!root)
        return {};
    const InstalledKeyFiles files = InstalledKeyFiles::in(programDir);
    const std::optional<QByteArray> rotations =
        QFileInfo::exists(files.rotations) ? readSmallFile(files.rotations, kMaxRootRotationsSize)
                                           : std::optional<QByteArray>(QByteArray());
    const std::optional<QByteArray> keyList = readSmallFile(files.keyList, kMaxReleaseKeyListSize);
    const std::optional<QByteArray> signature = readSmallFile(files.signature, kMaxKeyTextSize);
    if (!rotations || !keyList || !signature)
        return {};
    const VerifiedKeyList verified = verifyKeyList(*root, *rotations, *keyList, *signature);
    if (!verified.list) {
        qCWarning(lcUpdater).noquote() << "no release key is trusted:" << verified.error;
        return {};
    }
    // Of the verified list, only the keys active at now are trusted.
    return activeReleaseKeys(*verified.list, now);
}

} // namespace tamso
