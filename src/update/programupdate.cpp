#include "update/programupdate.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "platform/platformlog.h"
#include "update/localfiles.h"
#include "update/programfiles.h"
#include "update/programsignature.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <optional>
#include <system_error>

namespace tamso {

namespace {

// Program files are a few megabytes. The whole file is held in memory so the bytes verified are
// the bytes written; a bigger file is not taken for a program.
constexpr qint64 kMaxProgramFileSize = 512LL * 1024 * 1024;

std::optional<QByteArray> readWhole(const QString& fileName, qint64 maxSize) {
    try {
        return readWholeFile(fileName, maxSize);
    } catch (const FileError& error) {
        qCWarning(lcPlatform) << error.what();
        return std::nullopt;
    }
}

bool hasValidSignature(const QString& updateFile, const QByteArray& bytes,
                       const TrustedKeys& keys) {
    const QString signatureFile = signatureFileFor(updateFile);
    if (!QFileInfo(signatureFile).isFile()) {
        qCWarning(lcPlatform) << "update" << updateFile << "refused: no signature file"
                              << signatureFile;
        return false;
    }
    const std::optional<QByteArray> text = readWhole(signatureFile, kMaxProgramSignatureSize);
    const std::optional<ProgramSignature> signature =
        text ? parseProgramSignature(*text) : std::nullopt;
    if (!signature) {
        qCWarning(lcPlatform) << "update" << updateFile << "refused:" << signatureFile
                              << "is not a program signature";
        return false;
    }
    if (keys.isEmpty()) {
        qCWarning(lcPlatform) << "update" << updateFile << "refused: no trusted release key";
        return false;
    }
    // The name is the update file's own, so a signature made for the updater cannot install
    // the client, nor one for another platform.
    if (!verifyProgram(bytes, *signature, QFileInfo(updateFile).fileName(), buildPlatform(),
                       keys)) {
        qCWarning(lcPlatform).noquote()
            << "update" << updateFile << "refused: its signature ("
            << QString::fromUtf8(
                   programStatement(signature->name, signature->platform, signature->version))
            << ") does not verify as" << QFileInfo(updateFile).fileName() << "for"
            << buildPlatform() << "under a release key";
        return false;
    }
    qCInfo(lcPlatform).noquote() << "update" << updateFile << "verified as version"
                                 << signature->version;
    return true;
}

// Writes bytes as the complete file fileName, on the disk, or leaves no file of that name.
bool writeProgramFile(const QString& fileName, const QByteArray& bytes,
                      QFileDevice::Permissions permissions) {
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        qCWarning(lcPlatform) << "cannot delete the earlier" << fileName;
        return false;
    }
    try {
        writeFileAtomically(fileName, bytes, permissions);
    } catch (const FileWriteError& error) {
        qCWarning(lcPlatform) << error.what();
        return false;
    }
    if (!syncFile(fileName)) {
        QFile::remove(fileName);
        return false;
    }
    return true;
}

// Replaces target's name by incoming's in one step; target keeps its old content under the
// ".tmp" name when the file system allows a second name.
bool renameOver(const QString& target, const QString& incoming) {
    const QString aside = withExtension(target, QStringLiteral("tmp"));
    if (QFileInfo::exists(aside) && !QFile::remove(aside))
        qCWarning(lcPlatform) << "cannot delete the earlier replaced file" << aside;
    std::error_code error;
    std::filesystem::create_hard_link(fsPath(target), fsPath(aside), error);
    if (error)
        qCInfo(lcPlatform) << "the replaced" << target << "is not kept as" << aside << ":"
                           << QString::fromStdString(error.message());
    return renameReplacing(incoming, target);
}

// A name to move target aside to: its ".tmp" name, or when that cannot be freed (an earlier
// replacement of this run left the running program there) a unique one beside it.
QString asideNameFor(const QString& target) {
    const QString aside = withExtension(target, QStringLiteral("tmp"));
    if (!QFileInfo::exists(aside) || QFile::remove(aside))
        return aside;
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (;;) {
        QString unique;
        for (int i = 0; i < 6; ++i)
            unique += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        const QString candidate = withExtension(target, unique + QStringLiteral(".tmp"));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Moves target aside and incoming in right after it; a failure moves target back at once. When
// even that fails the next start finishes the replacement (the new file is complete).
bool moveAside(const QString& target, const QString& incoming) {
    const QString aside = asideNameFor(target);
    QFile targetFile(target);
    if (!targetFile.rename(aside)) {
        qCWarning(lcPlatform) << "cannot move" << target << "aside to" << aside << ":"
                              << targetFile.errorString();
        return false;
    }
    QFile incomingFile(incoming);
    if (incomingFile.rename(target))
        return true;
    qCWarning(lcPlatform) << "cannot move" << incoming << "to" << target << ":"
                          << incomingFile.errorString();
    QFile asideFile(aside);
    if (!asideFile.rename(target))
        qCCritical(lcPlatform) << "cannot move" << aside << "back to" << target << ":"
                               << asideFile.errorString() << "; the next start finishes it";
    return false;
}

} // namespace

ProgramSwap nativeProgramSwap() {
#ifdef Q_OS_WIN
    return ProgramSwap::MoveAside;
#else
    return ProgramSwap::RenameOver;
#endif
}

ProgramUpdateResult installProgramUpdate(const QString& target, const QString& updateFile,
                                         const TrustedKeys& keys, ProgramSwap swap) {
    const QString update = updateFile.isEmpty() ? defaultUpdateFileFor(target) : updateFile;
    const QFileInfo updateInfo(update);
    const QFileInfo targetInfo(target);
    if (!updateInfo.isFile() || updateInfo.size() == 0 || !targetInfo.isFile() ||
        targetInfo.size() == 0)
        return ProgramUpdateResult::NotNeeded;
    if (updateInfo.size() > kMaxProgramFileSize) {
        qCWarning(lcPlatform) << "update" << update << "refused: too large for a program file";
        return ProgramUpdateResult::Refused;
    }

    const std::optional<QByteArray> bytes = readWhole(update, kMaxProgramFileSize);
    if (!bytes)
        return ProgramUpdateResult::Failed;
    const std::optional<QByteArray> installed = fileSha256(target);
    if (!installed)
        return ProgramUpdateResult::Failed;
    // The same content is already installed (also the update file that stays behind after a
    // replacement): nothing to do, and nothing to refuse.
    if (sha256(*bytes) == *installed)
        return ProgramUpdateResult::NotNeeded;
    if (!hasValidSignature(update, *bytes, keys))
        return ProgramUpdateResult::Refused;

    // The new file is complete and on the disk beside the program before the program is touched.
    const QString incoming = incomingFileFor(target);
    if (!writeProgramFile(incoming, *bytes, targetInfo.permissions()))
        return ProgramUpdateResult::Failed;
    const bool swapped = swap == ProgramSwap::RenameOver ? renameOver(target, incoming)
                                                         : moveAside(target, incoming);
    if (!swapped) {
        if (QFileInfo::exists(target))
            QFile::remove(incoming);
        return ProgramUpdateResult::Failed;
    }
    syncFolder(targetInfo.absolutePath());
    return ProgramUpdateResult::Installed;
}

} // namespace tamso
