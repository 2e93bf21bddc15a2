/*
 * Publishes the update channel's signed release-key list. publishKeyList checks its inputs, then
 * checks that the published list verifies under the given root, and builds a list with a version
 * one past the published one. Given a new root, it appends a rotation signed by the old root. It
 * then writes roots, keys.json and keys.sig in that order. publishedKeyList reads the current list
 * and checks only its form. ChannelKeyFiles::in names the three files inside the update folder.
 */
#include "keylistpublisher.h"

#include "command.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "update/rootrotation.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace tamso {

namespace {

// The published list must verify under the root about to sign the next one: clients accept a
// new list only from the root they trust.
void checkSignedBy(const ChannelKeyFiles& files, const QByteArray& rootPublic) {
    // First publication: there is no list to verify yet, so any root may sign it.
    if (!QFileInfo::exists(files.keyList))
        return;
    // Only this root is trusted here, so a signature by any other key, including an earlier root,
    // fails.
    TrustedKeys root;
    root.add(rootPublic);
    const std::optional<QByteArray> signature =
        parseSignature(readWholeFile(files.signature, kMaxKeyTextSize));
    // A signature that does not parse counts as unsigned. The bytes are wrapped with
    // kKeyListDomain, the same domain publishKeyList signs under.
    if (!signature ||
        !verifyDetached(
            signedBytes(kKeyListDomain, readWholeFile(files.keyList, kMaxReleaseKeyListSize)),
            *signature, root))
        fail(QStringLiteral("the published \"%1\" is not signed by this root key; only the "
                            "current root may sign the next list")
                 .arg(files.keyList));
}

} // namespace

// Each name is joined to updateDir, e.g. "upd" gives "upd/keys.json".
ChannelKeyFiles ChannelKeyFiles::in(const QString& updateDir) {
    const QDir dir(updateDir);
    return {dir.filePath(QStringLiteral("keys.json")), dir.filePath(QStringLiteral("keys.sig")),
            dir.filePath(QStringLiteral("roots"))};
}

ReleaseKeyList publishedKeyList(const QString& updateDir) {
    const QString fileName = ChannelKeyFiles::in(updateDir).keyList;
    if (!QFileInfo::exists(fileName))
        fail(QStringLiteral("\"%1\" is missing: publish the release keys first (tamso-pack "
                            "rotate)")
                 .arg(fileName));
    ReleaseKeyListParse parsed =
        parseReleaseKeyList(readWholeFile(fileName, kMaxReleaseKeyListSize));
    if (!parsed.list)
        fail(QStringLiteral("the published \"%1\" is not valid (%2)").arg(fileName, parsed.error));
    return *parsed.list;
}

ReleaseKeyList publishKeyList(const QString& updateDir, const QByteArray& rootSecret,
                              const std::vector<QByteArray>& releaseKeys, const QDateTime& expires,
                              const QDateTime& listExpires,
                              const std::optional<QByteArray>& newRootSecret) {
    const ChannelKeyFiles files = ChannelKeyFiles::in(updateDir);
    if (releaseKeys.empty() || releaseKeys.size() > std::size_t(kMaxReleaseKeys))
        fail(QStringLiteral("give 1 to %1 release keys").arg(kMaxReleaseKeys));
    // Both times are compared with the current UTC time; a time equal to now counts as already
    // expired.
    if (expires <= QDateTime::currentDateTimeUtc() ||
        listExpires <= QDateTime::currentDateTimeUtc())
        fail(QStringLiteral("the release keys would expire at once"));
    // Runs before anything is written, so a wrong root leaves the channel unchanged.
    checkSignedBy(files, publicKeyOf(rootSecret));
    // A root listed as a release key would sign manifests and program files itself: the offline
    // key would have to come online, and the list could no longer retire the key that signs.
    for (const QByteArray& key : releaseKeys)
        if (key == publicKeyOf(rootSecret) || (newRootSecret && key == publicKeyOf(*newRootSecret)))
            fail(QStringLiteral("a root key cannot be a release key: make a release key with "
                                "\"tamso-pack keygen\""));
    ReleaseKeyList list;
    // A published version of 4 gives 5. A damaged published list throws here, inside
    // publishedKeyList.
    list.version = QFileInfo::exists(files.keyList) ? publishedKeyList(updateDir).version + 1 : 1;
    list.expires = listExpires;
    // Every key gets the same expires. Each key is compared with those already added, so a
    // repeated key throws.
    for (const QByteArray& key : releaseKeys) {
        for (const ReleaseKey& earlier : list.keys)
            if (earlier.publicKey == key)
                fail(QStringLiteral("a release key is given twice"));
        list.keys.push_back({key, expires});
    }
    std::vector<RootRotation> rotations;
    // A missing roots file means no rotations yet. The file is still written below, so an empty
    // roots file exists after the first publication.
    if (QFileInfo::exists(files.rotations)) {
        const std::optional<std::vector<RootRotation>> published =
            parseRootRotations(readWholeFile(files.rotations, kMaxRootRotationsSize));
        if (!published)
            fail(QStringLiteral("the published \"%1\" is damaged").arg(files.rotations));
        rotations = *published;
    }
    // When rotating, the new root signs the list while the old root signs the rotation, which lets
    // a client move from the old root to the new one.
    const QByteArray& signer = newRootSecret ? *newRootSecret : rootSecret;
    if (newRootSecret) {
        // Another rotation would go beyond what a client reads, so the publication stops before
        // writing anything.
        if (rotations.size() >= std::size_t(kMaxRootRotations))
            fail(QStringLiteral("\"%1\" holds the most rotations a client reads")
                     .arg(files.rotations));
        rotations.push_back(signRootRotation(publicKeyOf(*newRootSecret), rootSecret));
    }

    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(updateDir))
        fail(QStringLiteral("cannot create \"%1\"").arg(updateDir));
    // The list is serialised once, so the bytes written and the bytes signed are identical.
    const QByteArray bytes = releaseKeyListJson(list);
    // The rotation first: a client that sees the new list can then always reach its root.
    writeFileAtomically(files.rotations, rootRotationsText(rotations));
    writeFileAtomically(files.keyList, bytes);
    writeFileAtomically(files.signature,
                        encodeKeyText(signDetached(signedBytes(kKeyListDomain, bytes), signer)));
    return list;
}

} // namespace tamso
