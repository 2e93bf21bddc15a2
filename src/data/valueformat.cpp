/*
 * Formats dates, rates, amounts and holding periods as the list's display text, and reads that
 * text back into numbers for sorting. Clock keeps one process-wide override date, and dateFromYmd
 * falls back to it for malformed input. valueOfDisplayedText tries the suffix forms first, then
 * dates and periods. Every path ends in plainNumber, which accepts only a sign, ASCII digits and
 * one point.
 */
#include "data/valueformat.h"

#include <cfenv>
#include <cmath>
#include <optional>

namespace tamso {

namespace {

std::optional<QDate>& todayOverride() {
    // A function-local static, so every caller shares one override; setToday sets it and reset
    // clears it.
    static std::optional<QDate> date;
    return date;
}

std::optional<double> plainNumber(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    // Only what the formatters write: optional sign, digits, at most one point. toDouble alone
    // would also take "inf", "1e5" or hex forms.
    int digits = 0;
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == u'.')
            ++points;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<double> numberBefore(QStringView text, QStringView suffix) {
    if (!text.endsWith(suffix))
        return std::nullopt;
    return plainNumber(text.chopped(suffix.size()));
}

std::optional<double> dateValue(QStringView text) {
    // yyyy-MM-dd
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const QDate date = QDate::fromString(text.toString(), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return double(date.year()) * 10000 + date.month() * 100 + date.day();
}

std::optional<double> periodValue(QStringView text) {
    // yyyy年Q季度 -> the quarter's last day as yyyymmdd
    static constexpr int kQuarterEnds[] = {331, 630, 930, 1231};
    const qsizetype yearMark = text.indexOf(u'年');
    // A yearMark below 1 means either that no 年 was found or that no year digits come before it.
    if (yearMark < 1 || !text.endsWith(u"季度"))
        return std::nullopt;
    const std::optional<double> year = plainNumber(text.left(yearMark));
    const std::optional<double> quarter =
        plainNumber(text.mid(yearMark + 1, text.size() - yearMark - 3));
    if (!year || !quarter || *quarter < 1 || *quarter > 4 || *quarter != std::floor(*quarter))
        return std::nullopt;
    return *year * 10000 + kQuarterEnds[int(*quarter) - 1];
}

QString inUnits(double value) {
    // Amounts of 100000000 or more are shown in 亿 and smaller ones in 万, both with two decimals:
    // 123456789 gives "1.23亿" and 50000 gives "5.00万".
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
    // A number that is not eight digits long, such as 0 or 990101, gives today instead of the zero
    // date.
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
    // QDate rejects dates such as month 13 or 30 February, and these map to the zero date.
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
    // For example, 800 days gives years 2 and rest 70; 70 / 30.5 = 2.295 rounds to 2, so the text
    // is "2年零2个月".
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
    // The object is read as unsigned, so -1 becomes 4294967295 and is shown as "42.95亿".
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

std::optional<double> valueOfDisplayedText(QStringView text) {
    text = text.trimmed();
    // The order matters: the suffix forms are tried before dates and periods. A "%" value comes
    // back unscaled, while 亿 and 万 are multiplied back to the whole amount.
    if (auto value = numberBefore(text, u"%"))
        return value;
    if (auto value = numberBefore(text, u"亿"))
        return *value * 100000000.0;
    if (auto value = numberBefore(text, u"万"))
        return *value * 10000.0;
    if (auto value = numberBefore(text, u"只"))
        return value;
    if (text.endsWith(u"个月")) {
        const QStringView rest = text.chopped(2);
        // For "1年零2个月" the rest is "1年零2": yearMark is 1, years is 1 and months is 2, which gives
        // 14 months. Without 年零 the rest is a plain month count.
        const qsizetype yearMark = rest.indexOf(u"年零");
        if (yearMark < 0)
            return plainNumber(rest);
        const std::optional<double> years = plainNumber(rest.left(yearMark));
        const std::optional<double> months = plainNumber(rest.mid(yearMark + 2));
        if (!years || !months)
            return std::nullopt;
        return *years * 12 + *months;
    }
    if (auto value = dateValue(text))
        return value;
    if (auto value = periodValue(text))
        return value;
    return plainNumber(text);
}

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode; make sure it is to-nearest (ties to even).
    const int mode = std::fegetround();
    if (mode == FE_TONEAREST)
        return std::nearbyint(value);
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    // Restores the caller's rounding mode, so the temporary switch does not show outside this
    // call.
    std::fesetround(mode);
    return rounded;
}

} // namespace tamso
