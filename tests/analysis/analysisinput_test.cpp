// Raw input the engine cannot use in whole or in part: whole files fail with a message naming the
// file; bad rows are skipped and counted by reason, never guessed.
#include "rawfixture.h"

#include "analysis/analysisengine.h"
#include "data/textcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace tamso {
namespace {

using test::kAsOf;
using test::RawFixture;
using namespace Qt::Literals::StringLiterals;

// The message of the AnalysisInputError analysing raw throws; empty when it succeeds.
std::string failure(const RawFixture& raw) {
    InputReport report;
    try {
        analyzeRawFolder(raw.folder(), {kAsOf}, report);
    } catch (const AnalysisInputError& error) {
        return error.what();
    }
    return {};
}

TEST(AnalysisInput, UnusableFilesFailWithTheirName) {
    const struct {
        const char* file;
        QByteArray from;
        QByteArray to; // empty with from empty: remove the file; "=" write to as the file
        const char* message;
    } cases[] = {
        {"holders.csv", "持股数,", "股数,", "holders.csv has no column \"持股数\""},
        {"prices.csv", ",复权因子", ",因子", "prices.csv has no column \"复权因子\""},
        {"stocks.csv", ",行业", ",板块", "stocks.csv has no column \"行业\""},
        {"bonus.csv", "除权日", "日期", "bonus.csv has no column \"除权日\""},
        {"index.csv", "", "", "index.csv is missing"},
        {"stocks.csv", "", "", "stocks.csv is missing"},
        {"holders.csv", "", "", "holders.csv is missing"},
        {"holders.csv", "=", "", "holders.csv is empty"},
        {"prices.csv", "=", "代码,日期,收盘,复权因子\n", "prices.csv has no usable row"},
        {"holders.csv", "=",
         "代码,报告期,公告日,股东名称,股东性质,持股数,占流通股比例\n"
         "600001,20250331,20250420,某人,个人,0,1\n",
         "holders.csv has no usable row"},
        {"stocks.csv", "=", "代码,名称,行业\n\"600001,甲,\n",
         "stocks.csv line 2: quoted field not closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        RawFixture raw;
        raw.edit(QString::fromLatin1(c.file), c.from, c.to);
        EXPECT_NE(failure(raw).find(c.message), std::string::npos) << failure(raw);
    }
}

// A file cut off inside its last row (no line end, and the row fails its checks) fails as a
// whole instead of losing the row. A cut that leaves a good row cannot be told from a file
// without a final line end.
TEST(AnalysisInput, AFileCutOffInsideItsLastRowFails) {
    const struct {
        const char* file;
        qsizetype keep;      // bytes kept; -1: all but the final line end
        const char* message; // empty: the analysis succeeds
    } cases[] = {
        {"prices.csv", 300, "prices.csv 在一行中间结束（文件不完整？）"},
        {"holders.csv", 1500, "holders.csv 在一行中间结束（文件不完整？）"},
        {"stocks.csv", 46, "stocks.csv 在一行中间结束（文件不完整？）"},
        {"prices.csv", -1, ""},
        {"holders.csv", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.keep));
        RawFixture raw;
        const QByteArray bytes = raw.read(QString::fromLatin1(c.file));
        ASSERT_TRUE(bytes.endsWith('\n'));
        raw.write(QString::fromLatin1(c.file), bytes.left(c.keep >= 0 ? c.keep : bytes.size() - 1));
        EXPECT_EQ(failure(raw), std::string(c.message));
    }
}

// A NUL byte in a field makes a bad row (the name files would cut the text there); a file whose
// lines end in a lone CR is named as such instead of failing for a column it seems to lack.
TEST(AnalysisInput, NulBytesAndLoneCrLineEnds) {
    {
        RawFixture raw;
        QByteArray withNul("600001,20250930,20251020,张三");
        withNul.insert(withNul.indexOf("三"), '\0');
        raw.replace(u"holders.csv"_s, "600001,20250930,20251020,张三", withNul);
        InputReport report;
        analyzeRawFolder(raw.folder(), {kAsOf}, report);
        EXPECT_EQ(report.skipped("NUL byte in a field"), 1);
        EXPECT_TRUE(report.summaryLines().join(u'\n').contains(u"(holders.csv:14)"))
            << report.summaryLines().join(u'\n').toStdString();
    }
    for (const char* file : {"stocks.csv", "holders.csv"}) {
        SCOPED_TRACE(file);
        RawFixture raw;
        raw.write(QString::fromLatin1(file),
                  raw.read(QString::fromLatin1(file)).replace('\n', '\r'));
        EXPECT_EQ(failure(raw), std::string(file) +
                                    " has lines ending in a lone CR (classic Mac text): save it "
                                    "with LF or CRLF line ends");
    }
}

TEST(AnalysisInput, GbkFilesAreRefusedAndByteOrderMarksAccepted) {
    RawFixture raw;
    const QByteArray stocks = raw.read(QStringLiteral("stocks.csv"));
    raw.write(QStringLiteral("stocks.csv"), *encodeGbk(QString::fromUtf8(stocks)));
    EXPECT_NE(failure(raw).find("stocks.csv is not UTF-8 text"), std::string::npos);

    RawFixture plain;
    RawFixture marked;
    for (const char* name : {"stocks.csv", "prices.csv", "holders.csv", "index.csv"}) {
        const QString file = QString::fromLatin1(name);
        marked.write(file, "\xEF\xBB\xBF" + marked.read(file));
    }
    // Windows line ends too.
    marked.write(QStringLiteral("bonus.csv"),
                 marked.read(QStringLiteral("bonus.csv")).replace("\n", "\r\n"));
    InputReport plainReport;
    InputReport markedReport;
    const AnalysisResult a = analyzeRawFolder(plain.folder(), {kAsOf}, plainReport);
    const AnalysisResult b = analyzeRawFolder(marked.folder(), {kAsOf}, markedReport);
    ASSERT_EQ(a.ranking.size(), b.ranking.size());
    for (std::size_t i = 0; i < a.ranking.size(); ++i) {
        EXPECT_EQ(a.ranking[i].smName, b.ranking[i].smName);
        EXPECT_EQ(a.ranking[i].driftGainRate, b.ranking[i].driftGainRate);
    }
    EXPECT_EQ(a.codeRecords, b.codeRecords);
    EXPECT_EQ(a.history.size(), b.history.size());
}

TEST(AnalysisInput, BadRowsAreSkippedByReason) {
    const struct {
        const char* file;
        QByteArray from;
        QByteArray to;
        const char* reason;
        qint64 line;
    } cases[] = {
        {"prices.csv", "600001,20250102,10,1", "600001,20250102,ten,1", "not a number", 2},
        {"prices.csv", "600001,20250102,10,1", "600001,20250230,10,1",
         "not a date that exists (YYYYMMDD)", 2},
        {"prices.csv", "600001,20250102,10,1", "600009,20250102,10,1", "unknown stock code", 2},
        // After a good row: the reader reuses the code and month of the row before.
        {"prices.csv", "600001,20250331,12,1", "600001,20250100,12,1",
         "not a date that exists (YYYYMMDD)", 3},
        {"prices.csv", "600001,20250331,12,1", "600001,202501x1,12,1",
         "not a date that exists (YYYYMMDD)", 3},
        {"prices.csv", "600001,20250331,12,1", "600009,20250331,12,1", "unknown stock code", 3},
        {"prices.csv", "600001,20250102,10,1", "600001,20250102,0,1",
         "price or factor not positive", 2},
        {"holders.csv", "张三,个人,800", "张三,个人,0", "shares not positive", 14},
        {"holders.csv", "张三,个人,800,0.80", "张三,个人,800,lots", "not a number", 14},
        {"holders.csv", "600001,20250930,20251020,张三", "60001,20250930,20251020,张三",
         "not a six-digit stock code", 14},
        {"holders.csv", "600001,20250930,20251020,张三", "600001,20250931,20251020,张三",
         "not a date that exists (YYYYMMDD)", 14},
        {"holders.csv", "600001,20250930,20251020,张三", "600001,20250930,20251020,",
         "required field empty", 14},
        {"bonus.csv", "600002,20250701,10", "600002,20250701,-10", "negative bonus", 2},
        {"stocks.csv", "000003,丙药业,", "000003,丙药业,\xEF\xBF\xBD\xE2\x82\xAC\xF0\x9F\x98\x80",
         "text not representable in GBK", 4},
        {"index.csv", "20250102,1000", "20250102,", "required field empty", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.reason);
        RawFixture raw;
        raw.replace(QString::fromLatin1(c.file), c.from, c.to);
        InputReport report;
        try {
            analyzeRawFolder(raw.folder(), {kAsOf}, report);
        } catch (const AnalysisInputError& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_GE(report.skipped(c.reason), 1);
        const QString place = QStringLiteral("%1:%2").arg(QLatin1String(c.file)).arg(c.line);
        EXPECT_TRUE(report.summaryLines().join(u'\n').contains(place))
            << report.summaryLines().join(u'\n').toStdString();
    }
}

// Without bonus.csv, or with one that holds only its header, no stock has bonus shares: 乙's 2001
// shares of 600002 are then twice its units, a buy.
TEST(AnalysisInput, BonusFileIsOptional) {
    for (const QByteArray& bonus :
         {QByteArray(), QByteArray("代码,除权日,每10股送转\n"), QByteArray("-")}) {
        RawFixture raw;
        if (bonus == "-")
            raw.remove(QStringLiteral("bonus.csv"));
        else
            raw.write(QStringLiteral("bonus.csv"), bonus);
        InputReport report;
        const AnalysisResult result = analyzeRawFolder(raw.folder(), {kAsOf}, report);
        EXPECT_EQ(report.read(RawFile::Bonus), 0);
        ASSERT_EQ(result.recentHoldings.size(), 4u);
        EXPECT_EQ(result.recentHoldings[3].optDirection, 1); // 乙 in 600002 added
    }
}

TEST(AnalysisInput, QuotedFieldsAndRepeatedRows) {
    RawFixture raw;
    raw.replace(QStringLiteral("holders.csv"), "600001,20250930,20251020,张三,个人",
                "\"600001\",20250930,20251020,\"张,三\",\"个人\"");
    // A price repeated exactly counts once; a day with two different closes counts not at all.
    raw.replace(QStringLiteral("prices.csv"), "600001,20250102,10,1\n",
                "600001,20250102,10,1\n600001,20250102,10,1\n");
    raw.replace(QStringLiteral("prices.csv"), "000003,20250401,8,1\n",
                "000003,20250401,8,1\n000003,20250401,8.5,1\n");
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(raw.folder(), {kAsOf}, report);
    EXPECT_EQ(report.skipped("duplicate row"), 2); // the price and the mutual fund's row
    EXPECT_EQ(report.skipped("conflicting rows"), 2);
    EXPECT_EQ(report.used(RawFile::Prices), 18);
    // Settled after the file was read again keeping every day, at their real lines (the repeated
    // price moved 000003 one line on).
    const QString summary = report.summaryLines().join(u'\n');
    EXPECT_TRUE(summary.contains(u"duplicate row: 2 (prices.csv:3, holders.csv:5)"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"conflicting rows: 2 (prices.csv:17, prices.csv:18)"))
        << summary.toStdString();
    // 000003 still has its close of 20250630 for the second quarter.
    EXPECT_EQ(result.records.size(), 5u);
}

// A name GBK cannot write costs its own row only, not the rows after it.
TEST(AnalysisInput, OneUnwritableNameSkipsOneStock) {
    RawFixture raw;
    raw.replace(QStringLiteral("stocks.csv"), "600001,甲银行,", "600001,甲银行\xF0\x9F\x98\x80,");
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(raw.folder(), {kAsOf}, report);
    EXPECT_EQ(report.skipped("text not representable in GBK"), 1);
    EXPECT_EQ(report.used(RawFile::Stocks), 2);
    EXPECT_EQ(result.codeRecords.size(), 2 * 16);
}

// Rows in any order give the same result: series split over the file are put together and sorted.
// The rows of a file in another order give the same tables: the holder rows grouped by stock in
// another order of the stocks, mixed list by list across stocks, a repeated row far from the row it
// repeats.
TEST(AnalysisInput, RowOrderDoesNotMatter) {
    using Lines = QList<QByteArray>;
    const auto byPeriodThenCode = [](Lines lines) {
        std::stable_sort(lines.begin(), lines.end(), [](const QByteArray& a, const QByteArray& b) {
            return std::pair(a.mid(7, 8), a.left(6)) < std::pair(b.mid(7, 8), b.left(6));
        });
        return lines;
    };
    const auto repeatAtTheEnd = [](Lines lines) {
        lines.append(lines.takeAt(3)); // the second of two equal rows, now the file's last
        return lines;
    };
    const auto reversedAndRotated = [](Lines lines) {
        std::reverse(lines.begin(), lines.end());
        std::rotate(lines.begin(), lines.begin() + 3, lines.end());
        return lines;
    };
    const struct {
        const char* name;
        std::function<Lines(Lines)> holders;
        bool prices;
    } cases[] = {
        {"everything reversed and rotated", reversedAndRotated, true},
        {"holders by period, then code", byPeriodThenCode, false},
        {"a repeated holder row far away", repeatAtTheEnd, false},
    };
    RawFixture ordered;
    InputReport a;
    const AnalysisResult first = analyzeRawFolder(ordered.folder(), {kAsOf}, a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawFixture shuffled;
        for (const char* name : {"prices.csv", "index.csv", "holders.csv"}) {
            const QString file = QString::fromLatin1(name);
            if (file != u"holders.csv" && !c.prices)
                continue;
            Lines lines = shuffled.read(file).split('\n');
            const QByteArray header = lines.takeFirst();
            lines.removeAll(QByteArray());
            lines = file == u"holders.csv" ? c.holders(lines) : reversedAndRotated(lines);
            shuffled.write(file, header + '\n' + lines.join('\n') + '\n');
        }
        InputReport b;
        const AnalysisResult second = analyzeRawFolder(shuffled.folder(), {kAsOf}, b);
        ASSERT_EQ(first.records.size(), second.records.size());
        for (std::size_t i = 0; i < first.records.size(); ++i) {
            EXPECT_EQ(first.records[i].driftGainRate, second.records[i].driftGainRate);
            EXPECT_EQ(first.records[i].amount, second.records[i].amount);
        }
        ASSERT_EQ(first.ranking.size(), second.ranking.size());
        for (std::size_t i = 0; i < first.ranking.size(); ++i)
            EXPECT_EQ(first.ranking[i].totalRate, second.ranking[i].totalRate);
        ASSERT_EQ(first.history.size(), second.history.size());
        for (std::size_t i = 0; i < first.history.size(); ++i) {
            EXPECT_EQ(first.history[i].codeID, second.history[i].codeID);
            EXPECT_EQ(first.history[i].value, second.history[i].value);
        }
        ASSERT_EQ(first.periods.size(), second.periods.size());
        for (std::size_t i = 0; i < first.periods.size(); ++i)
            EXPECT_EQ(first.periods[i].curSum, second.periods[i].curSum);
        for (std::size_t pool = 0; pool < first.pools.size(); ++pool)
            EXPECT_EQ(first.pools[pool].size(), second.pools[pool].size());
        EXPECT_EQ(b.used(RawFile::Holders), a.used(RawFile::Holders));
        EXPECT_EQ(b.skipped("duplicate row"), a.skipped("duplicate row"));
        EXPECT_EQ(b.used(RawFile::Prices), 19);
    }
}

// Prices not grouped by stock are read a second time keeping every day: a bad row met before the
// first reading stopped still counts once, and the results are those of the grouped file.
TEST(AnalysisInput, UngroupedPricesCountEachRowOnce) {
    RawFixture grouped;
    RawFixture ungrouped;
    ungrouped.replace(QStringLiteral("prices.csv"), "600001,20250102,10,1\n",
                      "600001,20250102,10,1\n600001,20250103,abc,1\n");
    ungrouped.replace(QStringLiteral("prices.csv"), "600002,20250102,20,1\n", "");
    ungrouped.write(QStringLiteral("prices.csv"),
                    ungrouped.read(QStringLiteral("prices.csv")) + "600002,20250102,20,1\n");
    InputReport a;
    InputReport b;
    const AnalysisResult first = analyzeRawFolder(grouped.folder(), {kAsOf}, a);
    const AnalysisResult second = analyzeRawFolder(ungrouped.folder(), {kAsOf}, b);
    EXPECT_EQ(b.skipped("not a number"), 1);
    EXPECT_EQ(b.skippedTotal(), a.skippedTotal() + 1);
    EXPECT_EQ(b.read(RawFile::Prices), 20);
    EXPECT_EQ(b.used(RawFile::Prices), 19);
    ASSERT_EQ(first.records.size(), second.records.size());
    for (std::size_t i = 0; i < first.records.size(); ++i) {
        EXPECT_EQ(first.records[i].amount, second.records[i].amount);
        EXPECT_EQ(first.records[i].driftGainRate, second.records[i].driftGainRate);
    }
    ASSERT_EQ(first.recentHoldings.size(), second.recentHoldings.size());
    for (std::size_t i = 0; i < first.recentHoldings.size(); ++i)
        EXPECT_EQ(first.recentHoldings[i].amount, second.recentHoldings[i].amount);
}

// Reports of files read apart join as if read one after the other: counts add, and each reason
// keeps the places that come first in the files (as listed: prices.csv before holders.csv),
// whichever report was joined first.
TEST(AnalysisInput, ReportsJoinInFileOrder) {
    InputReport first;
    InputReport second;
    first.countRead(RawFile::Holders, 5);
    first.skip(RawFile::Holders, 7, "duplicate row");
    first.skip(RawFile::Holders, 9, "duplicate row");
    second.countRead(RawFile::Prices, 4);
    second.countUsed(RawFile::Prices, 2);
    second.skip(RawFile::Prices, 3, "duplicate row");
    second.skip(RawFile::Prices, 4, "duplicate row");
    second.skip(RawFile::Prices, 5, "not a number");
    first.add(second);
    EXPECT_EQ(first.read(RawFile::Holders), 5);
    EXPECT_EQ(first.read(RawFile::Prices), 4);
    EXPECT_EQ(first.used(RawFile::Prices), 2);
    EXPECT_EQ(first.skipped("duplicate row"), 4);
    EXPECT_EQ(first.skippedTotal(), 5);
    const QString summary = first.summaryLines().join(u'\n');
    EXPECT_TRUE(
        summary.contains(u"duplicate row: 4 (prices.csv:3, prices.csv:4, holders.csv:7, ...)"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"not a number: 1 (prices.csv:5)")) << summary.toStdString();
}

// The first places of a reason are those first in the file, even where rows are checked in
// another order (here the rows of stocks.csv, settled code by code).
TEST(AnalysisInput, FirstPlacesAreInFileOrder) {
    RawFixture raw;
    raw.replace(u"stocks.csv"_s, "000003,丙药业,\n",
                "000003,丙药业,\n600009,壬,\n600008,癸,\n600009,壬二,\n600008,癸二,\n");
    InputReport report;
    analyzeRawFolder(raw.folder(), {kAsOf}, report);
    const QString summary = report.summaryLines().join(u'\n');
    EXPECT_TRUE(
        summary.contains(u"renamed: the code's last row counts: 2 (stocks.csv:5, stocks.csv:6)"))
        << summary.toStdString();
}

// A stock renamed (甲银行 to ST甲银行 and back, a new sector) keeps its last row, with its prices
// and holders; the earlier rows are reported.
TEST(AnalysisInput, ARenamedStockKeepsItsLastRow) {
    RawFixture raw;
    raw.replace(u"stocks.csv"_s, "600001,甲银行,银行\n",
                "600001,甲银行,银行\n600001,ST甲银行,银行\n600001,甲银行,银行\n");
    raw.replace(u"stocks.csv"_s, "600002,乙科技股份,半导体\n",
                "600002,乙科技,电子\n600002,乙科技股份,半导体\n");
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(raw.folder(), {kAsOf}, report);
    EXPECT_EQ(report.skipped("renamed: the code's last row counts"), 2);
    EXPECT_EQ(report.skipped("duplicate row"), 2); // 600001's first row, the mutual fund's row
    EXPECT_EQ(report.used(RawFile::Stocks), 3);
    const QString summary = report.summaryLines().join(u'\n');
    EXPECT_TRUE(summary.contains(u"renamed: the code's last row counts: 2 (stocks.csv:3, "
                                 u"stocks.csv:5)"))
        << summary.toStdString();
    // The worked example's results, unchanged: every stock, price and holder row still counts.
    EXPECT_EQ(report.used(RawFile::Holders), 20);
    EXPECT_EQ(result.records.size(), 5u);
    EXPECT_EQ(result.ranking.size(), 2u);
    EXPECT_EQ(result.sectorRecords.size(), 2 * 50); // 半导体 and 银行: 电子 went with its row
}

// A part of a file counts its lines from 1; joined, its places move on by the lines before it,
// and each reason still keeps the first three places in file order.
TEST(AnalysisInput, PartReportsJoinWithTheirLinesMovedOn) {
    InputReport whole;
    InputReport first;
    InputReport second;
    first.skip(RawFile::Prices, 5, "not a number");
    second.skip(RawFile::Prices, 1, "not a number");
    second.skip(RawFile::Prices, 2, "unknown stock code");
    second.skip(RawFile::Prices, 4, "not a number");
    second.skip(RawFile::Prices, 9, "not a number");
    whole.add(first);
    whole.add(second, 100);
    EXPECT_EQ(whole.skipped("not a number"), 4);
    const QString summary = whole.summaryLines().join(u'\n');
    EXPECT_TRUE(
        summary.contains(u"not a number: 4 (prices.csv:5, prices.csv:101, prices.csv:104, ...)"))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"unknown stock code: 1 (prices.csv:102)"))
        << summary.toStdString();
}

} // namespace
} // namespace tamso
