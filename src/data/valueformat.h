#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

namespace tamso {

// Day 0 of the day-count scale the data uses (30 December 1899).
QDate zeroDate();

// "Today" for the formatting rules; tests set a fixed date.
class Clock {
public:
    static QDate today();
    static void setToday(const QDate& date);
    static void reset();
};

// yyyymmdd to a date: a decimal text that is not 8 characters gives today, an invalid date the
// zero date.
QDate dateFromYmd(qint32 ymd);
// Quarter 1..4 of a date.
int QuarterOf(const QDate& date);
// Days as "N个月" or "Y年零N个月" (365-day years, 30.5-day months rounded).
QString holdingPeriodText(qint32 days);

// Rate in hundredths of a percent: "12.34%".
QString percentText(qint32 rate);
// Amount as the ranking list shows it: absolute value held as a 32-bit float, in 万 or 亿.
QString amountTextSingle(double amount);
// Amount object of a painter (unsigned 32-bit): empty for 0, otherwise in 万 or 亿.
QString amountTextFromObject(qint32 object);
// Nearest whole number, an exact half to the even one (10.5 -> 10, 11.5 -> 12), whatever the
// floating-point rounding mode in force.
double roundHalfEven(double value);
// Fixed-point text with two decimals ("%.2f").
QString twoDecimalsText(double value);
// "N个月"
QString monthsText(qint64 months);
// "N只"
QString stockCountText(qint64 count);

// The value a displayed text stands for, read back from the forms above, so lists can be ordered
// by what they show: "12.34%" -> 12.34, "1.23亿" -> 123000000, "5.00万" -> 50000, "14个月" -> 14,
// "1年零2个月" -> 14 (months), "35只" -> 35, "2012-01-19" -> 20120119, "2012年4季度" -> 20121231,
// a plain decimal number ("35", "-1.5", "+3") -> itself. Surrounding spaces are ignored; any
// other text (a name, a word, an empty cell) gives nullopt.
std::optional<double> valueOfDisplayedText(QStringView text);

} // namespace tamso
