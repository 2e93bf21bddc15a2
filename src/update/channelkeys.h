#pragma once

#include "update/releasekeys.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tamso {

class TrustedKeys;

// Where the channel serves its keys, relative to the update address.
inline constexpr char kRootRotationsUrl[] = "upd/roots";
inline constexpr char kReleaseKeysUrl[] = "upd/keys.json";
inline constexpr char kReleaseKeysSignatureUrl[] = "upd/keys.sig";

// The root key the program trusts now: the key in keyFileName (Setting/update.pub) when that
// file exists, otherwise the built-in key text. A damaged file trusts nothing (it is logged):
// falling back to the built-in key could bring back a root that was rotated away.
std::optional<QByteArray> loadRootKey(const QString& builtInKeyText, const QString& keyFileName);

// The copies of the channel's keys the updater keeps in the program directory's Setting folder,
// for the client's check of program files and as the record no older key list may undercut.
struct InstalledKeyFiles {
    QString rotations; // Setting/roots
    QString keyList;   // Setting/keys.json
    QString signature; // Setting/keys.sig

    static InstalledKeyFiles in(const QString& programDir);
};

struct VerifiedKeyList {
    std::optional<ReleaseKeyList> list;
    QByteArray root; // the root that signed it, reached from the trusted root
    QString error;   // why it was refused, when list is empty
};

// Checks keys.json as served (or kept): the root rotations are followed from root, and the
// list's signature must verify under the root reached, over signedBytes(kKeyListDomain, list).
VerifiedKeyList verifyKeyList(const QByteArray& root, QByteArrayView rotationsText,
                              const QByteArray& keyList, QByteArrayView signatureText);

// The release keys the client trusts for program files at now: the kept key list, verified from
// the program's root, without its expired keys. Empty (and logged) when any of it is missing or
// does not verify.
TrustedKeys installedReleaseKeys(const QString& programDir, const QString& builtInKeyText,
                                 const QDateTime& now);

} // namespace tamso
