/*
 * Checks that a manifest and its signature come from the same publication. The key list is parsed,
 * all of its release keys go into one TrustedKeys, and the decoded signature is checked over the
 * manifest as signedBytes binds it to the manifest domain.
 */
#include "manifestpair.h"

#include "update/releasekeys.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

namespace tamso::service {

QString manifestPairProblem(const QByteArray& manifest, const QByteArray& signature,
                            const QByteArray& keyList) {
    const ReleaseKeyListParse keys = parseReleaseKeyList(keyList);
    if (!keys.list)
        return QStringLiteral("update/keys.json cannot be read (%1), so the manifest's signature "
                              "cannot be checked")
            .arg(keys.error);
    const std::optional<QByteArray> decoded = parseSignature(signature);
    if (!decoded)
        return QStringLiteral("update/manifest.sig is not a signature");
    TrustedKeys trusted;
    for (const ReleaseKey& key : keys.list->keys)
        trusted.add(key.publicKey);
    if (!verifyDetached(signedBytes(kManifestDomain, manifest), *decoded, trusted))
        return QStringLiteral("update/manifest.sig does not sign update/manifest.json with a "
                              "key of update/keys.json; a publication may be incomplete");
    // An empty text means the pair may be served.
    return QString();
}

} // namespace tamso::service
