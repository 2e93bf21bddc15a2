#include "update/programupdate.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "platform/platformlog.h"
#include "update/programfiles.h"
#include "update/programsignature.h"
#include "update/sha256.h"
#include "update/signature.h"
#include "update/signingdomain.h"
#include "update/trustedkeys.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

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

// Writes bytes under target's name through a temporary file, so target either holds all of
// them or does not exist.
bool writeProgramFile(const QString& target, const QByteArray& bytes,
                      QFileDevice::Permissions permissions) {
    try {
        writeFileAtomically(target, bytes, permissions);
        return true;
    } catch (const FileWriteError& error) {
        qCWarning(lcPlatform) << error.what();
        return false;
    }
}

} // namespace

ProgramUpdateResult installProgramUpdate(const QString& target, const QString& updateFile,
                                         const TrustedKeys& keys) {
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

    const QString aside = withExtension(target, QStringLiteral("tmp"));
    if (QFileInfo::exists(aside) && !QFile::remove(aside))
        qCWarning(lcPlatform) << "cannot delete the earlier replaced file" << aside;
    const QFileDevice::Permissions permissions = targetInfo.permissions();
    QFile targetFile(target);
    if (!targetFile.rename(aside)) {
        qCWarning(lcPlatform) << "cannot move" << target << "aside to" << aside << ":"
                              << targetFile.errorString();
        return ProgramUpdateResult::Failed;
    }
    if (writeProgramFile(target, *bytes, permissions))
        return ProgramUpdateResult::Installed;

    QFile::remove(target);
    QFile asideFile(aside);
    if (!asideFile.rename(target))
        qCCritical(lcPlatform) << "cannot move" << aside << "back to" << target << ":"
                               << asideFile.errorString();
    return ProgramUpdateResult::Failed;
}

} // namespace tamso
