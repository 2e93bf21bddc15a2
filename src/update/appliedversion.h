#pragma once

#include <QString>

#include <optional>

namespace tamso {

// The version of the last manifest applied here, kept in Setting/update.version of the program
// directory so an older signed manifest is never applied after a newer one.
QString appliedVersionFile(const QString& programDir);

// std::nullopt when no version was recorded yet. A file that does not hold one decimal number
// counts as none and is logged.
std::optional<qint64> readAppliedVersion(const QString& programDir);

// Replaces the recorded version through a temporary file, so a failure leaves the old one.
// Returns false (logged) when it cannot be written.
bool writeAppliedVersion(const QString& programDir, qint64 version);

} // namespace tamso
