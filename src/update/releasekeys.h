#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tamso {

class TrustedKeys;

// Longest keys.json a reader takes.
inline constexpr qsizetype kMaxReleaseKeyListSize = 64 * 1024;
// Most release keys one list may name.
inline constexpr int kMaxReleaseKeys = 16;

// A key that signs manifests and program files until it expires.
struct ReleaseKey {
    QByteArray publicKey; // kPublicKeySize bytes
    QDateTime expires;    // UTC, to the second

    bool operator==(const ReleaseKey&) const = default;
};

// keys.json: the release keys the root key vouches for. version grows with each new list, so an
// older list (naming a key since retired) cannot be replayed to a client that saw a newer one;
// expires bounds how long a list can be replayed at all (to a fresh install, say).
struct ReleaseKeyList {
    qint64 version = 0;
    std::vector<ReleaseKey> keys;
    QDateTime expires; // UTC, to the second; invalid in a list written before lists expired

    bool operator==(const ReleaseKeyList&) const = default;
};

struct ReleaseKeyListParse {
    std::optional<ReleaseKeyList> list;
    QString error; // why the bytes were refused, when list is empty
};

// Reads keys.json: at most kMaxReleaseKeyListSize bytes of UTF-8 JSON, an object whose
// "channel" is "tamsolet", whose "version" is a non-negative integer and whose "releaseKeys" is
// an array of 1 to kMaxReleaseKeys objects, each with a "key" (the canonical base64 text of a
// public key, no two alike) and an "expires" time (formatUtcTime's form). The list's own
// "expires" time (the same form) may be missing here, in a list kept by an earlier updater; the
// updater refuses a served list without one (checkServedKeys). Other members are ignored.
ReleaseKeyListParse parseReleaseKeyList(const QByteArray& bytes);

// The JSON text of a list, as tamso-pack publishes it.
QByteArray releaseKeyListJson(const ReleaseKeyList& list);

// The keys of list that have not expired at now.
TrustedKeys activeReleaseKeys(const ReleaseKeyList& list, const QDateTime& now);

} // namespace tamso
