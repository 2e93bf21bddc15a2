#pragma once

#include "update/releasekeys.h"
#include "update/rootrotation.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/updatemanifest.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

namespace tamso::test {

// The files of a publication: path in the program directory and content.
using PublishedFiles = std::vector<std::pair<QString, QByteArray>>;

// Where a channel serves content: upd/<its SHA-256>.
inline QString contentAddress(const QByteArray& content) {
    return contentUrl(digestHex(sha256(content)));
}

// The manifest of version listing files, each under its content address; entry i is files[i].
// Now, to the second, plus days: what a signed expiry can hold.
inline QDateTime daysFromNow(int days) {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC).addDays(days);
}

inline UpdateManifest manifestOf(const PublishedFiles& files, qint64 version,
                                 const QDateTime& expires = daysFromNow(30)) {
    UpdateManifest manifest;
    manifest.version = version;
    manifest.expires = expires;
    for (const auto& [path, content] : files) {
        const QString hex = digestHex(sha256(content));
        manifest.files.push_back({path, content.size(), hex, contentUrl(hex)});
    }
    return manifest;
}

// The detached signature over bytes, as a channel serves it.
inline QByteArray signatureText(const QByteArray& bytes, const QByteArray& secretKey) {
    return encodeKeyText(signDetached(bytes, secretKey));
}

// The signature of a manifest's bytes, as a channel serves it.
inline QByteArray manifestSignatureText(const QByteArray& bytes, const QByteArray& secretKey) {
    return signatureText(signedBytes(kManifestDomain, bytes), secretKey);
}

// A fixed expiry far ahead, so key documents made twice are the same bytes.
inline QDateTime farFuture() {
    return QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC);
}

// A channel's key documents as served: the roots file, keys.json and keys.sig.
struct PublishedKeys {
    QByteArray rotations;
    QByteArray keyList;
    QByteArray signature;
};

// keys.json naming releaseKeys until expires, signed by signerSecret, after rotations; the list
// itself expires far ahead.
inline PublishedKeys publishedKeysOf(const QByteArray& signerSecret,
                                     const std::vector<QByteArray>& releaseKeys, qint64 version = 1,
                                     const QDateTime& expires = farFuture(),
                                     const std::vector<RootRotation>& rotations = {}) {
    ReleaseKeyList list;
    list.version = version;
    list.expires = farFuture();
    for (const QByteArray& key : releaseKeys)
        list.keys.push_back({key, expires});
    const QByteArray bytes = releaseKeyListJson(list);
    return {rootRotationsText(rotations), bytes,
            signatureText(signedBytes(kKeyListDomain, bytes), signerSecret)};
}

} // namespace tamso::test
