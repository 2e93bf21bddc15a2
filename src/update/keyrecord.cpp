/*
 * Decides whether a channel's served key documents are accepted, and which kept files must then be
 * written. checkServedKeys tries each trusted root, then checks the list's expiry, the build's
 * minimum version and the list already kept in Setting. keyFilesToKeep takes the accepted
 * documents and the root that checkServedKeys reported, and returns only the files whose bytes on
 * disk differ.
 */
#include "update/keyrecord.h"

#include "update/channelkeys.h"
#include "update/localfiles.h"
#include "update/signature.h"
#include "update/trustedkeys.h"
#include "update/utctime.h"

#include <QDir>
#include <QFileInfo>

namespace tamso {

namespace {

// True when fileName is a regular file holding exactly bytes.
bool holds(const QString& fileName, const QByteArray& bytes) {
    // Comparing sizes first means a file of another length is never read, and the read limit is
    // exactly the expected size.
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() != bytes.size())
        return false;
    try {
        return readRegularFile(fileName, bytes.size()) == bytes;
    } catch (const FileError&) {
        // A file that cannot be read counts as not holding the bytes, so it is written again.
        return false;
    }
}

} // namespace

KeyListCheck checkServedKeys(const QString& programDir, const ChannelTrust& trust,
                             const ServedKeys& served, const QDateTime& now) {
    KeyListCheck check;
    VerifiedKeyList verified;
    // Stays as the error when trust.roots is empty and the loop never runs.
    verified.error = QStringLiteral("no root key is trusted (Setting/update.pub)");
    // The first root under which the list verifies is used; when none does, the error reported is
    // the one from the last root tried.
    for (const QByteArray& root : trust.roots.keys()) {
        verified = verifyKeyList(root, served.rotations, served.keyList, served.signature);
        if (verified.list)
            break;
    }
    if (!verified.list) {
        check.error = verified.error;
        return check;
    }
    // A list lives only until its own expiry, so a replaced release key stops working even for a
    // fresh install, which has no kept list to compare with.
    if (!verified.list->expires.isValid()) {
        check.error = QStringLiteral("keys.json has no expiry of its own; the publisher must "
                                     "sign it again with tamso-pack rotate");
        return check;
    }
    // A list whose expiry equals now is already refused.
    if (verified.list->expires <= now) {
        check.error = QStringLiteral("keys.json expired at %1; the publisher has not signed a "
                                     "new one since")
                          .arg(formatUtcTime(verified.list->expires));
        return check;
    }
    if (verified.list->version < trust.minimumKeyListVersion) {
        check.error = QStringLiteral("keys.json version %1 is older than version %2, the oldest "
                                     "this program accepts")
                          .arg(verified.list->version)
                          .arg(trust.minimumKeyListVersion);
        return check;
    }
    const QString keptFile = InstalledKeyFiles::in(programDir).keyList;
    // Without a kept list, as on a fresh install, only the checks above apply.
    if (QFileInfo::exists(keptFile)) {
        QByteArray keptBytes;
        try {
            keptBytes = readRegularFile(keptFile, kMaxReleaseKeyListSize);
        } catch (const FileError& error) {
            // RecordDamaged lets the caller tell a broken local record apart from a bad served
            // list.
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
        // With version 5 kept, a served version 4 is refused, a served version 5 passes only when
        // byte-identical to the kept file, and version 6 is accepted.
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

std::vector<RecordFile> keyFilesToKeep(const QString& programDir, const ServedKeys& served,
                                       const QByteArray& root) {
    const QDir dir(programDir);
    // The rotations first: whichever part of the commit a reader sees, the kept list's root
    // stays reachable.
    const RecordFile wanted[] = {
        {QStringLiteral("Setting/roots"), served.rotations},
        {QStringLiteral("Setting/keys.json"), served.keyList},
        {QStringLiteral("Setting/keys.sig"), served.signature},
        {QStringLiteral("Setting/update.pub"), encodeKeyText(root)},
    };
    std::vector<RecordFile> files;
    // A wanted file is listed only when the file on disk differs, so an unchanged root writes no
    // update.pub and an empty vector means nothing to write.
    for (const RecordFile& file : wanted)
        if (!holds(dir.filePath(file.path), file.bytes))
            files.push_back(file);
    return files;
}

} // namespace tamso
