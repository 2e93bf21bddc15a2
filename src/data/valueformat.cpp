#include "data/valueformat.h"

#include <cfenv>
#include <cmath>
#include <optional>

namespace tamso {

namespace {

std::optional<QDate>& todayOverride() {
    static std::optional<QDate> date;
    return date;
}

QString inUnits(double value) {
    if (value >= 100000000.0)
        return QString::asprintf("%.2f", value / 100000000.0) + QStringLiteral("亿");
    return QString::asprintf("%.2f", value / 10000.0) + QStringLiteral("万");
}

} // namespace

QDate zeroDate() {
    return QDate(1899, 12, 30);
}

QDate Clock::today() {
    return todayOverride().value_or(QDate::currentDate());
}

void Clock::setToday(const QDate& date) {
    todayOverride() = date;
}

void Clock::reset() {
    todayOverride().reset();
}

QDate dateFromYmd(qint32 ymd) {
    const QString text = QString::number(ymd);
    if (text.size() != 8)
        return Clock::today();
    bool yearOk = false;
    bool monthOk = false;
    bool dayOk = false;
    const int year = QStringView(text).left(4).toInt(&yearOk);
    const int month = QStringView(text).mid(4, 2).toInt(&monthOk);
    const int day = QStringView(text).mid(6, 2).toInt(&dayOk);
    // Years 1 to 9999 only: a negative number's text never makes a date.
    if (!yearOk || !monthOk || !dayOk || year < 1 || year > 9999)
        return zeroDate();
    const QDate date(year, month, day);
    return date.isValid() ? date : zeroDate();
}

int QuarterOf(const QDate& date) {
    const int month = date.month();
    if (month <= 3)
        return 1;
    if (month <= 6)
        return 2;
    if (month <= 9)
        return 3;
    return 4;
}

QString holdingPeriodText(qint32 days) {
    const qint32 years = days / 365;
    const qint32 rest = days - 365 * years;
    // rest / 30.5 is never exactly halfway, so the rounding mode does not matter.
    const long months = std::lround(rest / 30.5);
    if (years <= 0)
        return monthsText(months);
    return QString::number(years) + QStringLiteral("年零") + monthsText(months);
}

QString percentText(qint32 rate) {
    return QString::asprintf("%.2f%%", rate / 100.0);
}

QString amountTextSingle(double amount) {
    // Held in single precision on purpose: 99999999 becomes 100000000 and reads 1.00亿.
    const float value = static_cast<float>(std::fabs(amount));
    return inUnits(static_cast<double>(value));
}

QString amountTextFromObject(qint32 object) {
    const quint32 value = static_cast<quint32>(object);
    if (value == 0)
        return {};
    return inUnits(static_cast<double>(value));
}

QString twoDecimalsText(double value) {
    return QString::asprintf("%.2f", value);
}

QString monthsText(qint64 months) {
    return QString::number(months) + QStringLiteral("个月");
}

QString stockCountText(qint64 count) {
    return QString::number(count) + QStringLiteral("只");
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode; make sure it is to-nearest (ties to even).
    const int mode = std::fegetround();
    if (mode == FE_TONEAREST)
        return std::nearbyint(value);
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

} // namespace tamso
