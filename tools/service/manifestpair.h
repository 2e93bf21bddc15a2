#pragma once

#include <QByteArray>
#include <QString>

namespace tamso::service {

// Longest manifest the service checks (and so serves).
inline constexpr qsizetype kMaxCheckedManifestSize = 16 * 1024 * 1024;

// Why a manifest and its signature cannot be served together, or an empty text when they can:
// the signature must verify the manifest under one of the release keys that keys.json (read
// from the same publication) lists, expired or not, for the client judges expiry. The service
// has no root key, so it does not judge keys.json itself; it only refuses a manifest and a
// signature of two different publications, such as a publisher's two renames caught half-way.
QString manifestPairProblem(const QByteArray& manifest, const QByteArray& signature,
                            const QByteArray& keyList);

} // namespace tamso::service
