#include "update/keyrecord.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "update/channelkeys.h"
#include "update/signature.h"
#include "update/trustedkeys.h"

#include <QDir>
#include <QFileInfo>

namespace tamso {

namespace {

// Writes bytes unless the file holds them already.
void keep(const QString& fileName, const QByteArray& bytes) {
    if (QFileInfo(fileName).isFile() && QFileInfo(fileName).size() == bytes.size() &&
        readWholeFile(fileName, bytes.size()) == bytes)
        return;
    writeFileAtomically(fileName, bytes);
}

} // namespace

KeyListCheck checkServedKeys(const QString& programDir, const TrustedKeys& roots,
                             const ServedKeys& served) {
    KeyListCheck check;
    VerifiedKeyList verified;
    verified.error = QStringLiteral("no root key is trusted (Setting/update.pub)");
    for (const QByteArray& root : roots.keys()) {
        verified = verifyKeyList(root, served.rotations, served.keyList, served.signature);
        if (verified.list)
            break;
    }
    if (!verified.list) {
        check.error = verified.error;
        return check;
    }
    const QString keptFile = InstalledKeyFiles::in(programDir).keyList;
    if (QFileInfo::exists(keptFile)) {
        QByteArray keptBytes;
        try {
            keptBytes = readWholeFile(keptFile, kMaxReleaseKeyListSize);
        } catch (const FileError& error) {
            check.verdict = KeyListCheck::Verdict::RecordDamaged;
            check.error = QString::fromUtf8(error.what());
            return check;
        }
        const ReleaseKeyListParse kept = parseReleaseKeyList(keptBytes);
        if (!kept.list) {
            check.verdict = KeyListCheck::Verdict::RecordDamaged;
            check.error = QStringLiteral("the kept %1 is damaged (%2); delete it to accept the "
                                         "channel's keys again")
                              .arg(keptFile, kept.error);
            return check;
        }
        if (verified.list->version < kept.list->version ||
            (verified.list->version == kept.list->version && keptBytes != served.keyList)) {
            check.error = QStringLiteral("keys.json version %1 is older than, or differs from, "
                                         "version %2 accepted before")
                              .arg(verified.list->version)
                              .arg(kept.list->version);
            return check;
        }
    }
    check.verdict = KeyListCheck::Verdict::Accepted;
    check.list = *verified.list;
    check.root = verified.root;
    return check;
}

bool keepServedKeys(const QString& programDir, const ServedKeys& served, const QByteArray& root,
                    QString* error) {
    const InstalledKeyFiles files = InstalledKeyFiles::in(programDir);
    try {
        const QString settingDir = QFileInfo(files.keyList).path();
        if (!QDir().mkpath(settingDir))
            throw FileWriteError(settingDir, QStringLiteral("cannot create the folder"),
                                 QStringLiteral("无法创建文件夹"));
        // The rotations first: whatever is kept, the kept list's root stays reachable.
        keep(files.rotations, served.rotations);
        keep(files.keyList, served.keyList);
        keep(files.signature, served.signature);
        keep(trustedKeyFile(programDir), encodeKeyText(root));
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return false;
    }
    return true;
}

} // namespace tamso
