#include "update/utctime.h"

namespace tamso {

QString formatUtcTime(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseUtcTime(const QString& text) {
    // Date and time apart, never through the local time zone (a daylight-saving gap would move
    // or lose the moment).
    if (text.size() != 20 || text[10] != u'T' || text[19] != u'Z')
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time, Qt::UTC);
    if (formatUtcTime(moment) != text)
        return std::nullopt;
    return moment;
}

} // namespace tamso
