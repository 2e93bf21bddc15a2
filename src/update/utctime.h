#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tamso {

// The one text form of a moment in the channel's signed documents: UTC to the second, as
// "2027-01-31T08:00:00Z" (RFC 3339).
QString formatUtcTime(const QDateTime& time);

// The moment of exactly that form; std::nullopt for any other text (offsets, fractions, missing
// "Z", impossible dates), so one moment has one accepted text.
std::optional<QDateTime> parseUtcTime(const QString& text);

} // namespace tamso
