#pragma once

#include "update/releasekeys.h"
#include "update/signature.h"
#include "update/signingdomain.h"

#include <QByteArray>
#include <QDateTime>

// A release key for the publications of a test's content folder: the keys.json that lists it and
// manifest signatures by it, as tamso-pack publishes them.
struct TestChannel {
    tamso::SigningKeyPair release = tamso::generateSigningKeyPair();

    QByteArray keyList() const {
        tamso::ReleaseKeyList list;
        list.version = 1;
        const qint64 inAYear = QDateTime::currentSecsSinceEpoch() + 365 * 24 * 3600;
        list.keys.push_back({release.publicKey, QDateTime::fromSecsSinceEpoch(inAYear, Qt::UTC)});
        return tamso::releaseKeyListJson(list);
    }
    // The text of manifest.sig for manifest.
    QByteArray sign(const QByteArray& manifest) const {
        return tamso::encodeKeyText(tamso::signDetached(
            tamso::signedBytes(tamso::kManifestDomain, manifest), release.secretKey));
    }
};
