#pragma once

#include "update/releasekeys.h"
#include "update/updatepaths.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tamso {

class TrustedKeys;

// The channel's key documents as served: the roots file, keys.json and keys.sig.
struct ServedKeys {
    QByteArray rotations;
    QByteArray keyList;
    QByteArray signature;
};

struct KeyListCheck {
    enum class Verdict {
        Accepted,
        Refused,       // not signed by the trusted root, damaged, or older than the kept list
        RecordDamaged, // the kept Setting/keys.json cannot be read: nothing is compared
    };
    Verdict verdict = Verdict::Refused;
    ReleaseKeyList list;
    QByteArray root; // the root that signed the list
    QString error;   // for Refused and RecordDamaged
};

// Checks served key documents for the updater: the list must be signed by one of roots (the
// program's trusted root, followed through the served rotations), and must not be older than
// the list kept in programDir's Setting folder, nor of the same version with other bytes (so a
// list naming a retired key cannot be replayed).
KeyListCheck checkServedKeys(const QString& programDir, const TrustedKeys& roots,
                             const ServedKeys& served);

// The kept copies of accepted documents (InstalledKeyFiles) and, when the root changed,
// Setting/update.pub with root, that do not hold those bytes yet: the update replaces them in the
// same commit as the files, so the keys kept always go with the files in place.
std::vector<RecordFile> keyFilesToKeep(const QString& programDir, const ServedKeys& served,
                                       const QByteArray& root);

} // namespace tamso
