#pragma once

#include "update/releasekeys.h"
#include "update/trustedkeys.h"
#include "update/updatepaths.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace tamso {

// The channel's key documents as served: the roots file, keys.json and keys.sig.
struct ServedKeys {
    QByteArray rotations;
    QByteArray keyList;
    QByteArray signature;
};

// What a program trusts of its channel before fetching anything: its root keys, and the oldest
// key list its build accepts (a list published after a release key was replaced, so that even a
// fresh install refuses the lists that still name the replaced key).
struct ChannelTrust {
    // Not explicit: a set of roots alone is a trust without a minimum.
    ChannelTrust(TrustedKeys rootKeys, qint64 minimumVersion = 0)
        : roots(std::move(rootKeys))
        , minimumKeyListVersion(minimumVersion) {}

    TrustedKeys roots;
    qint64 minimumKeyListVersion = 0;
};

struct KeyListCheck {
    enum class Verdict {
        Accepted,
        Refused,       // not signed by the trusted root, damaged, expired, or older than the
                       // kept list or the build's minimum
        RecordDamaged, // the kept Setting/keys.json cannot be read: nothing is compared
    };
    Verdict verdict = Verdict::Refused;
    ReleaseKeyList list;
    QByteArray root; // the root that signed the list
    QString error;   // for Refused and RecordDamaged
};

// Checks served key documents for the updater at now: the list must be signed by one of the
// trusted roots (followed through the served rotations), carry its own expiry and not have
// expired, be at least the build's minimum version, and not be older than the list kept in
// programDir's Setting folder, nor of the same version with other bytes (so a list naming a
// retired key cannot be replayed).
KeyListCheck checkServedKeys(const QString& programDir, const ChannelTrust& trust,
                             const ServedKeys& served, const QDateTime& now);

// The kept copies of accepted documents (InstalledKeyFiles) and, when the root changed,
// Setting/update.pub with root, that do not hold those bytes yet: the update replaces them in the
// same commit as the files, so the keys kept always go with the files in place.
std::vector<RecordFile> keyFilesToKeep(const QString& programDir, const ServedKeys& served,
                                       const QByteArray& root);

} // namespace tamso
