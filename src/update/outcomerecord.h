#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tamso {

// What the updater's last run came to, left in Setting/update.outcome for the client that started
// it: the client's status bar says what happened once the updater's window is gone.
struct OutcomeRecord {
    enum class Result {
        Updated, // the data now are publication `version`
        Current, // nothing had changed; the data are publication `version`
        Failed,  // refused, failed or cancelled: nothing changed; `reason` says why
    };
    Result result = Result::Failed;
    qint64 version = 0; // the applied publication, for Updated and Current
    QString reason;     // the updater's own words, for Failed

    bool operator==(const OutcomeRecord&) const = default;
};

// Setting/update.outcome of the program directory.
QString outcomeRecordFile(const QString& programDir);

// The record's text, UTF-8: "updated N", "current N" or "failed" on the first line, then the
// reason (one line, for Failed only). std::nullopt for anything else, a reason longer than 2000
// characters or a version below 0 included.
QByteArray outcomeRecordText(const OutcomeRecord& record);
std::optional<OutcomeRecord> parseOutcomeRecord(const QByteArray& text);

// Replaces the record all at once; false (logged) when it cannot be written.
bool writeOutcomeRecord(const QString& programDir, const OutcomeRecord& record);
// The record of the last run, or nothing (missing, unreadable or not a record; logged).
std::optional<OutcomeRecord> readOutcomeRecord(const QString& programDir);
// Removes the record before a new run, so an old one is never taken for its outcome.
void removeOutcomeRecord(const QString& programDir);

} // namespace tamso
