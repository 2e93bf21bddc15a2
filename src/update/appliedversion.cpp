/*
 * Reads, parses and writes the record of the last applied update manifest: a decimal version line,
 * optionally followed by a SHA-256 line. readAppliedVersion keeps a missing file apart from a
 * damaged one, so a caller can tell a fresh install from a record it must not trust.
 */
#include "update/appliedversion.h"

#include "update/localfiles.h"
#include "update/updatemanifest.h"
#include "update/updaterlog.h"

#include <QDir>
#include <QFileInfo>

namespace tamso {

namespace {

// Far more than a record holds; a bigger file is not one.
constexpr qsizetype kMaxRecordSize = 256;

std::optional<qint64> parseVersionLine(const QByteArray& line) {
    bool ok = false;
    // For example, "042" parses as 42 but prints back as "42", so it is refused; "+5" and " 5"
    // fail the same way.
    const qint64 version = line.toLongLong(&ok);
    // Only the canonical decimal form: no sign, no leading zeros, no spaces.
    if (!ok || version < 0 || QByteArray::number(version) != line)
        return std::nullopt;
    return version;
}

} // namespace

QString appliedVersionPath() {
    return QStringLiteral("Setting/update.version");
}

QString appliedVersionFile(const QString& programDir) {
    return QDir(programDir).filePath(appliedVersionPath());
}

std::optional<AppliedVersion> parseAppliedVersion(const QByteArray& text) {
    // A record must end in a newline; empty text or "12" without one is refused.
    if (!text.endsWith('\n'))
        return std::nullopt;
    // Dropping the final newline before splitting means "12\n" gives one line and "12\n<digest>\n"
    // gives two.
    const QList<QByteArray> lines = text.first(text.size() - 1).split('\n');
    if (lines.size() > 2)
        return std::nullopt;
    const std::optional<qint64> version = parseVersionLine(lines.front());
    if (!version)
        return std::nullopt;
    AppliedVersion applied{*version, QString()};
    if (lines.size() == 2) {
        // Latin-1 keeps every byte as one character, so isDigestHex judges the line exactly as
        // written.
        applied.manifestSha256 = QString::fromLatin1(lines.back());
        if (!isDigestHex(applied.manifestSha256))
            return std::nullopt;
    }
    return applied;
}

QByteArray appliedVersionText(const AppliedVersion& applied) {
    QByteArray text = QByteArray::number(applied.version) + '\n';
    if (!applied.manifestSha256.isEmpty())
        text += applied.manifestSha256.toLatin1() + '\n';
    return text;
}

AppliedVersionRecord readAppliedVersion(const QString& programDir) {
    const QString fileName = appliedVersionFile(programDir);
    AppliedVersionRecord record;
    // QFileInfo::exists follows links, so a dangling symbolic link reports false. Checking for a
    // link as well keeps such a file from counting as Missing; it is read and ends up Damaged.
    if (!QFileInfo::exists(fileName) && !isSymbolicLink(fileName))
        return record;
    try {
        if (const std::optional<AppliedVersion> applied =
                parseAppliedVersion(readFileNoFollow(fileName, kMaxRecordSize))) {
            record.state = AppliedVersionRecord::State::Recorded;
            record.applied = *applied;
            return record;
        }
        record.problem = fileName + QStringLiteral(" does not hold a version record");
    } catch (const FileError& error) {
        record.problem = QString::fromUtf8(error.what());
    }
    // Both a text that is not a record and a read error reach here and are logged.
    qCWarning(lcUpdater).noquote() << record.problem;
    record.state = AppliedVersionRecord::State::Damaged;
    return record;
}

} // namespace tamso
