#pragma once

#include "update/sha256.h"
#include "update/signature.h"
#include "update/updatemanifest.h"

#include <QByteArray>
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
inline UpdateManifest manifestOf(const PublishedFiles& files, qint64 version) {
    UpdateManifest manifest;
    manifest.version = version;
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

} // namespace tamso::test
