/*
 * Checks the value formatters and their inverse: dates built from yyyymmdd integers, quarters,
 * holding periods, percentages and amounts in 万 and 亿, and valueOfDisplayedText, which reads each
 * displayed text back as a number. The FixedToday fixture pins Clock's today to 2013-05-17 so that
 * cases falling back to today have a fixed expected date, and resets the clock after each test.
 */
#include "data/valueformat.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tamso;

namespace {

class FixedToday : public ::testing::Test {
protected:
    // Set before each test of the fixture; TearDown's Clock::reset undoes it, so tests outside the
    // fixture see the real date.
    void SetUp() override { Clock::setToday(QDate(2013, 5, 17)); }
    void TearDown() override { Clock::reset(); }
};

} // namespace

TEST_F(FixedToday, dateFromYmd) {
    struct Case {
        qint32 ymd;
        QDate date;
    };
    // Impossible calendar dates such as 2012-02-30 or month 13, and negative values, are expected
    // as zeroDate (1899-12-30); zero and inputs of seven or nine digits are expected as the pinned
    // today.
    const Case cases[] = {
        {20120331, QDate(2012, 3, 31)},  {20120229, QDate(2012, 2, 29)},
        {20120230, QDate(1899, 12, 30)}, {20131301, QDate(1899, 12, 30)},
        {2012033, QDate(2013, 5, 17)},   {0, QDate(2013, 5, 17)},
        {-1234567, QDate(1899, 12, 30)}, {-1230101, QDate(1899, 12, 30)},
        {123456789, QDate(2013, 5, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ymd);
        EXPECT_EQ(dateFromYmd(c.ymd), c.date);
    }
    EXPECT_EQ(zeroDate(), QDate(1899, 12, 30));
    // After the reset, a zero input must follow the real current date instead of the pinned one.
    Clock::reset();
    EXPECT_EQ(dateFromYmd(0), QDate::currentDate());
}

// Each quarter is checked at one of its ends, so a month on either side of a boundary must land in
// the right quarter.
TEST(ValueFormat, QuarterOf) {
    EXPECT_EQ(QuarterOf(QDate(2012, 1, 1)), 1);
    EXPECT_EQ(QuarterOf(QDate(2012, 3, 31)), 1);
    EXPECT_EQ(QuarterOf(QDate(2012, 6, 30)), 2);
    EXPECT_EQ(QuarterOf(QDate(2012, 7, 1)), 3);
    EXPECT_EQ(QuarterOf(QDate(2012, 9, 30)), 3);
    EXPECT_EQ(QuarterOf(QDate(2012, 10, 1)), 4);
    EXPECT_EQ(QuarterOf(QDate(2012, 12, 31)), 4);
}

TEST(ValueFormat, holdingPeriodText) {
    struct Case {
        qint32 days;
        const char* text;
    };
    // The cases pin the boundaries: 15 days still read 0 months and 16 read 1; a year starts at
    // 365 days, the months after it can reach 12 (729 days) before 730 turns into 2 years, and
    // negative days, even -400, give "-1个月".
    const Case cases[] = {
        {0, "0个月"},        {15, "0个月"},        {16, "1个月"},       {364, "12个月"},
        {365, "1年零0个月"}, {729, "1年零12个月"}, {730, "2年零0个月"}, {-20, "-1个月"},
        {396, "1年零1个月"}, {-400, "-1个月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(holdingPeriodText(c.days), QString::fromUtf8(c.text));
    }
}

TEST(ValueFormat, PercentAndAmountTexts) {
    EXPECT_EQ(percentText(1234), QStringLiteral("12.34%"));
    EXPECT_EQ(percentText(-567), QStringLiteral("-5.67%"));
    EXPECT_EQ(percentText(0), QStringLiteral("0.00%"));
    EXPECT_EQ(percentText(10000), QStringLiteral("100.00%"));

    struct Amount {
        double amount;
        const char* text;
    };
    // amountTextSingle drops the sign (-50000 gives 5.00万) and already shows 99999999 in 亿, as
    // 1.00亿.
    const Amount single[] = {
        {250000000.0, "2.50亿"}, {12345.0, "1.23万"}, {-50000.0, "5.00万"}, {100000000.0, "1.00亿"},
        {99999999.0, "1.00亿"},  {0.0, "0.00万"},     {-3e9, "30.00亿"},
    };
    for (const Amount& c : single) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(amountTextSingle(c.amount), QString::fromUtf8(c.text));
    }

    struct Object {
        qint32 object;
        const char* text;
    };
    // amountTextFromObject differs at the same edges: 0 gives an empty text and 99999999 stays in
    // 万 as 10000.00万.
    const Object objects[] = {
        {123456789, "1.23亿"},    {56789, "5.68万"}, {0, ""},         {100000000, "1.00亿"},
        {99999999, "10000.00万"}, {5000, "0.50万"},  {-1, "42.95亿"}, // read as unsigned:
                                                                      // 4294967295
    };
    for (const Object& c : objects) {
        SCOPED_TRACE(c.object);
        EXPECT_EQ(amountTextFromObject(c.object), QString::fromUtf8(c.text));
    }

    EXPECT_EQ(twoDecimalsText(123456789 / 1000000.0), QStringLiteral("123.46"));
    EXPECT_EQ(twoDecimalsText(-5.0), QStringLiteral("-5.00"));
    EXPECT_EQ(monthsText(14), QStringLiteral("14个月"));
    EXPECT_EQ(stockCountText(0), QStringLiteral("0只"));
}

TEST(ValueFormat, valueOfDisplayedTextReadsBackWhatTheFormattersShow) {
    struct Case {
        const char16_t* text;
        std::optional<double> value;
    };
    // Quarters read back as their last day in yyyymmdd form (2012年4季度 as 20121231), dates as the
    // same integer, and holding periods as months (1年零2个月 as 14); exponents, hex, infinity and
    // impossible dates stay texts.
    const Case cases[] = {
        {u"12.34%", 12.34},
        {u"-0.50%", -0.5},
        {u"1.23亿", 123000000.0},
        {u"10000.00万", 100000000.0},
        {u"0.50万", 5000.0},
        {u"14个月", 14},
        {u"1年零2个月", 14},
        {u"35只", 35},
        {u"35", 35},
        {u"-1.5", -1.5},
        {u" 600519 ", 600519},
        {u"2012-01-19", 20120119},
        {u"2012年4季度", 20121231},
        {u"2013年1季度", 20130331},
        // Texts that are no number stay texts.
        {u"", std::nullopt},
        {u"贵州茅台", std::nullopt},
        {u"新进", std::nullopt},
        {u"%", std::nullopt},
        {u"亿", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"inf", std::nullopt},
        {u"1e5", std::nullopt},
        {u"0x10", std::nullopt},
        {u"12-34", std::nullopt},
        {u"2012-13-45", std::nullopt},
        {u"2012年5季度", std::nullopt},
        {u"★私募A", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const std::optional<double> value = valueOfDisplayedText(text);
        // ASSERT ends the case before the dereference below when only one side holds a value.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value);
        }
    }
    // Amounts read back in the order of their amounts, whatever their unit.
    EXPECT_LT(*valueOfDisplayedText(amountTextSingle(99990000)),
              *valueOfDisplayedText(amountTextSingle(250000000)));
    EXPECT_GT(*valueOfDisplayedText(amountTextSingle(150000000)),
              *valueOfDisplayedText(amountTextSingle(9000000)));
    // 800 days show as 2年零2个月, which must read back as 26 months.
    EXPECT_DOUBLE_EQ(*valueOfDisplayedText(holdingPeriodText(800)), 2 * 12 + 2);
}
