/*
 * Keeps the result of the last update in Setting/update.outcome as a small text: "updated N" or
 * "current N" on one line, or "failed" followed by a one-line reason. parseOutcomeRecord accepts
 * the forms outcomeRecordText writes and refuses anything looser. The file functions wrap the two,
 * log problems instead of throwing, and treat an absent file as no record.
 */
#include "update/outcomerecord.h"

#include "data/atomicfile.h"
#include "data/wholefile.h"
#include "update/updaterlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace tamso {

namespace {

// Counted in UTF-16 units, the unit that both truncating and parsing measure in.
constexpr qsizetype kMaxOutcomeReasonLength = 2000;
constexpr qsizetype kMaxOutcomeRecordSize = 16 * 1024;

// At most 18 digits always fit a qint64, whose maximum has 19, so toLongLong cannot overflow.
std::optional<qint64> outcomeVersionOf(const QByteArray& text) {
    // Decimal digits only: no sign, no blanks, no leading zero but for 0 itself.
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.startsWith('0')))
        return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

} // namespace

QString outcomeRecordFile(const QString& programDir) {
    return QDir(programDir).filePath(QStringLiteral("Setting/update.outcome"));
}

QByteArray outcomeRecordText(const OutcomeRecord& record) {
    switch (record.result) {
    case OutcomeRecord::Result::Updated:
        return "updated " + QByteArray::number(record.version) + '\n';
    case OutcomeRecord::Result::Current:
        return "current " + QByteArray::number(record.version) + '\n';
    case OutcomeRecord::Result::Failed:
        break;
    }
    QString reason = record.reason.left(kMaxOutcomeReasonLength);
    // Carriage returns and newlines become spaces, so the reason stays on the second line and the
    // parser sees exactly two lines.
    reason.replace(u'\r', u' ').replace(u'\n', u' ');
    return "failed\n" + reason.toUtf8() + '\n';
}

std::optional<OutcomeRecord> parseOutcomeRecord(const QByteArray& text) {
    if (!text.endsWith('\n'))
        return std::nullopt;
    // The final newline is dropped first: "updated 12\n" gives the one line "updated 12", whose
    // text from position 8 parses to 12; both prefixes are 8 characters long.
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    const QByteArray& first = lines.front();
    OutcomeRecord record;
    if (lines.size() == 1 && (first.startsWith("updated ") || first.startsWith("current "))) {
        const std::optional<qint64> version = outcomeVersionOf(first.mid(8));
        if (!version)
            return std::nullopt;
        record.result = first.startsWith("updated ") ? OutcomeRecord::Result::Updated
                                                     : OutcomeRecord::Result::Current;
        record.version = *version;
        return record;
    }
    // A reason holding a carriage return is refused, since the writer never produces one; an empty
    // reason, from "failed\n\n", is accepted.
    if (lines.size() == 2 && first == "failed" && !lines[1].contains('\r')) {
        record.reason = QString::fromUtf8(lines[1]);
        // Only text that comes back the same: valid UTF-8 of a bounded length.
        if (record.reason.size() > kMaxOutcomeReasonLength || record.reason.toUtf8() != lines[1])
            return std::nullopt;
        return record;
    }
    return std::nullopt;
}

bool writeOutcomeRecord(const QString& programDir, const OutcomeRecord& record) {
    const QString fileName = outcomeRecordFile(programDir);
    try {
        // The Setting folder is created first, since a fresh program directory may not have it.
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
            throw FileWriteError(fileName, QStringLiteral("folder cannot be created"));
        writeFileAtomically(fileName, outcomeRecordText(record));
        return true;
    } catch (const std::exception& error) {
        // Any std::exception thrown while creating the folder or writing is logged and turned into
        // false.
        qCWarning(lcUpdater) << "outcome record not written:" << error.what();
        return false;
    }
}

std::optional<OutcomeRecord> readOutcomeRecord(const QString& programDir) {
    const QString fileName = outcomeRecordFile(programDir);
    // A missing file means no record, with no warning; only a present file that cannot be read or
    // parsed is logged.
    if (!QFileInfo::exists(fileName))
        return std::nullopt;
    try {
        const std::optional<OutcomeRecord> record =
            parseOutcomeRecord(readWholeFile(fileName, kMaxOutcomeRecordSize));
        if (!record)
            qCWarning(lcUpdater) << "outcome record" << fileName << "is not a record";
        return record;
    } catch (const std::exception& error) {
        qCWarning(lcUpdater) << "outcome record not read:" << error.what();
        return std::nullopt;
    }
}

void removeOutcomeRecord(const QString& programDir) {
    const QString fileName = outcomeRecordFile(programDir);
    // A failed removal is only logged, and the old record stays behind.
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName))
        qCWarning(lcUpdater) << "old outcome record" << fileName << "not removed";
}

} // namespace tamso
