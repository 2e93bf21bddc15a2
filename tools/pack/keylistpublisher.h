#pragma once

#include "update/releasekeys.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tamso {

// The channel's key files in updateDir (beside manifest.json): keys.json, keys.sig and roots.
struct ChannelKeyFiles {
    QString keyList;
    QString signature;
    QString rotations;

    static ChannelKeyFiles in(const QString& updateDir);
};

// How long a key list is valid by default: a replaced release key keeps working against a
// fresh install until the last list naming it expires.
inline constexpr int kDefaultKeyListDays = 90;

// Publishes a new keys.json in updateDir naming releaseKeys (public keys), each valid until
// expires, the list itself valid until listExpires, with a version one more than the published
// list's (1 for the first), signed by the root key rootSecret. With newRootSecret the root changes:
// a rotation to the new root, signed by rootSecret, is added to roots, and the list is signed by
// the new root. roots always exists afterwards (empty until a rotation).
//
// Throws std::runtime_error, before anything is written, when a published list is not signed by
// rootSecret's key (only the current root may sign the next one), when releaseKeys is empty or
// has more than kMaxReleaseKeys keys, names a root key, or when expires or listExpires is not
// in the future.
ReleaseKeyList publishKeyList(const QString& updateDir, const QByteArray& rootSecret,
                              const std::vector<QByteArray>& releaseKeys, const QDateTime& expires,
                              const QDateTime& listExpires,
                              const std::optional<QByteArray>& newRootSecret);

// The published list in updateDir, checked only for form (the publisher's own files); throws
// std::runtime_error naming the file when it is missing or damaged.
ReleaseKeyList publishedKeyList(const QString& updateDir);

} // namespace tamso
