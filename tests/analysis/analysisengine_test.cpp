// The engine on the hand-made raw set of docs/analysis.md's worked example: every table value was
// computed by hand there; the arithmetic is in that document.
#include "rawfixture.h"

#include "analysis/analysisengine.h"
#include "analysis/rates.h"
#include "data/referencetables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace tamso {
namespace {

using test::kAsOf;
using test::RawFixture;

// CodeID: 000003 → 0, 600001 → 1, 600002 → 2. smID: 甲投资管理有限公司 → 0, 乙资产管理有限公司 → 1.
// PlateID: 半导体 → 0, 银行 → 1.

class HandMadeMarket : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RawFixture raw;
        s_report = new InputReport;
        s_result = new AnalysisResult(analyzeRawFolder(raw.folder(), {kAsOf}, *s_report));
    }
    static void TearDownTestSuite() {
        delete s_result;
        delete s_report;
    }
    static const AnalysisResult& result() { return *s_result; }
    static const InputReport& report() { return *s_report; }

private:
    static AnalysisResult* s_result;
    static InputReport* s_report;
};

AnalysisResult* HandMadeMarket::s_result = nullptr;
InputReport* HandMadeMarket::s_report = nullptr;

TEST_F(HandMadeMarket, RankingOfEachManager) {
    ASSERT_EQ(result().ranking.size(), 2u);
    const struct {
        const char16_t* name;
        int drift, avg, total, year, gain;
        double curSum;
        int opt, gains, longTime, avgTime;
        std::array<int, 4> bands;
    } expected[] = {
        {u"甲投资管理有限公司", 884, 1027, 886, 886, 6667, 37300, 3, 2, 9, 5, {0, 0, 2, 1}},
        {u"乙资产管理有限公司", 5500, 3526, 4653, 4653, 10000, 31015.5, 2, 2, 9, 8, {0, 1, 1, 0}},
    };
    for (int id = 0; id < 2; ++id) {
        SCOPED_TRACE(id);
        const FundRankRow& row = result().ranking[static_cast<std::size_t>(id)];
        const auto& e = expected[id];
        EXPECT_EQ(row.smID, id);
        EXPECT_EQ(row.smName, QString::fromUtf16(e.name));
        EXPECT_EQ(row.dataTime, kAsOf);
        EXPECT_EQ(row.firstTime, 20250420);
        EXPECT_EQ(row.driftGainRate, e.drift);
        EXPECT_EQ(row.avgRate, e.avg);
        EXPECT_EQ(row.totalRate, e.total);
        EXPECT_EQ(row.yearRate, e.year);
        EXPECT_EQ(row.gainRate, e.gain);
        EXPECT_NEAR(row.curSum, e.curSum, 1e-6);
        EXPECT_EQ(row.twoOptCount, e.opt);
        EXPECT_EQ(row.twoGainCount, e.gains);
        EXPECT_EQ(row.longTime, e.longTime);
        EXPECT_EQ(row.avgTime, e.avgTime);
        EXPECT_EQ(row.twoReturn, e.bands);
    }
}

TEST_F(HandMadeMarket, OperationRecordsAndRecentHoldings) {
    const struct {
        int smID, codeID;
        double amount;
        int rate, holdTime, plate;
    } records[] = {
        {0, 0, 10000, -500, 3, -1}, {0, 1, 21100, 1181, 9, 1}, {0, 2, 5000, 2400, 3, 0},
        {1, 1, 5500, 1545, 6, 1},   {1, 2, 20000, 5508, 9, 0},
    };
    ASSERT_EQ(result().records.size(), std::size(records));
    for (std::size_t i = 0; i < std::size(records); ++i) {
        SCOPED_TRACE(i);
        const OperationRecordRow& row = result().records[i];
        EXPECT_EQ(row.smID, records[i].smID);
        EXPECT_EQ(row.codeID, records[i].codeID);
        EXPECT_NEAR(row.amount, records[i].amount, 1e-6);
        EXPECT_EQ(row.driftGainRate, records[i].rate);
        EXPECT_EQ(row.holdTime, records[i].holdTime);
        EXPECT_EQ(row.plateID, records[i].plate);
    }

    const struct {
        int smID, codeID;
        double amount;
        int direction, rate, comp;
    } recent[] = {
        {0, 0, 10000, 1, -500, -500},
        {0, 1, 21100, 1, 1181, -69},
        {0, 2, 5000, 1, 2400, 2400},
        {1, 2, 20010, 0, 5500, 3595},
    };
    ASSERT_EQ(result().recentHoldings.size(), std::size(recent));
    for (std::size_t i = 0; i < std::size(recent); ++i) {
        SCOPED_TRACE(i);
        const RecentHoldingRow& row = result().recentHoldings[i];
        EXPECT_EQ(row.smID, recent[i].smID);
        EXPECT_EQ(row.codeID, recent[i].codeID);
        EXPECT_NEAR(row.amount, recent[i].amount, 1e-6);
        EXPECT_EQ(row.optDirection, recent[i].direction);
        EXPECT_EQ(row.driftGainRate, recent[i].rate);
        EXPECT_EQ(row.compGrailRate, recent[i].comp);
    }

    const std::vector<std::array<int, 3>> preferences = {
        {0, -1, 1}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
    std::vector<std::array<int, 3>> actual;
    for (const SectorPreferenceRow& row : result().preferences)
        actual.push_back({row.smID, row.plateID, row.optCount});
    EXPECT_EQ(actual, preferences);
}

TEST_F(HandMadeMarket, PoolsOfTheLatestQuarter) {
    struct Pool {
        int codeID, rate, count;
        double curSum;
    };
    const std::vector<Pool> pools[kPoolCount] = {
        {{0, 500, 1, 9500}, {1, 180, 1, 21600}, {2, 480, 2, 37215.5}}, // held
        {{1, 180, 1, 21600}},                                          // added to
        {{0, 500, 1, 9500}, {2, 480, 1, 37215.5}},                     // newly entered
        {{0, 500, 1, 9500}},                                           // held at a loss
    };
    for (int p = 0; p < kPoolCount; ++p) {
        SCOPED_TRACE(p);
        const auto& rows = result().pools[static_cast<std::size_t>(p)];
        ASSERT_EQ(rows.size(), pools[p].size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].codeID, pools[p][i].codeID);
            EXPECT_EQ(rows[i].smRate, pools[p][i].rate);
            EXPECT_EQ(rows[i].smCount, pools[p][i].count);
            EXPECT_NEAR(rows[i].curSum, pools[p][i].curSum, 1e-6);
            EXPECT_EQ(rows[i].dataTime, 20250930);
        }
    }
}

TEST_F(HandMadeMarket, HoldingHistoryAndPeriods) {
    using C = HoldingChange;
    const struct {
        int smID, codeID, date;
        double shares, value;
        HoldingChange change;
        double shareChange; // bonus-adjusted: 600002 has g = 2 from 20250701
    } history[] = {
        {0, 0, 20250930, 1000, 11000, C::New, 1000},
        {0, 1, 20250331, 1000, 12000, C::New, 1000},
        {0, 1, 20250630, 1500, 21000, C::Added, 500},
        {0, 1, 20250930, 1800, 18000, C::Added, 300},
        {0, 2, 20250930, 400, 5200, C::New, 400},
        {1, 1, 20250331, 500, 6000, C::New, 500},
        {1, 1, 20250630, 300, 4200, C::Reduced, -200},
        {1, 1, 20250930, 0, 0, C::Left, -300},
        {1, 2, 20250331, 1000, 20000, C::New, 1000},
        {1, 2, 20250630, 1000, 24000, C::Unchanged, 0},
        {1, 2, 20250930, 2001, 26013, C::Unchanged, 0}, // 1000.5 units: below ε
    };
    ASSERT_EQ(result().history.size(), std::size(history));
    for (std::size_t i = 0; i < std::size(history); ++i) {
        SCOPED_TRACE(i);
        const HoldingHistoryRow& row = result().history[i];
        EXPECT_EQ(row.smID, history[i].smID);
        EXPECT_EQ(row.codeID, history[i].codeID);
        EXPECT_EQ(row.reportDate, history[i].date);
        EXPECT_NEAR(row.shares, history[i].shares, 1e-9);
        EXPECT_NEAR(row.value, history[i].value, 1e-6);
        EXPECT_EQ(row.change, history[i].change);
        EXPECT_NEAR(row.shareChange, history[i].shareChange, 1e-9);
    }
    const struct {
        int smID, date;
        double sum;
        int count;
    } periods[] = {
        {0, 20250331, 12000, 1}, {0, 20250630, 21000, 1}, {0, 20250930, 34200, 3},
        {1, 20250331, 26000, 2}, {1, 20250630, 28200, 2}, {1, 20250930, 26013, 1},
    };
    ASSERT_EQ(result().periods.size(), std::size(periods));
    for (std::size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result().periods[i].smID, periods[i].smID);
        EXPECT_EQ(result().periods[i].reportDate, periods[i].date);
        EXPECT_NEAR(result().periods[i].curSum, periods[i].sum, 1e-6);
        EXPECT_EQ(result().periods[i].stockCount, periods[i].count);
    }
}

TEST_F(HandMadeMarket, ReferenceRecords) {
    ReferenceTables tables;
    tables.codes.setData(result().codeRecords);
    tables.sectors.setData(result().sectorRecords);
    tables.holders.setData(result().holderRecords);
    ASSERT_EQ(tables.codes.recordCount(), 3);
    EXPECT_EQ(codeRecordCode(tables.codeRecord(0)), u"000003");
    EXPECT_EQ(tables.stockName(0), u"丙药业");
    EXPECT_EQ(codeRecordCode(tables.codeRecord(1)), u"600001");
    EXPECT_EQ(codeRecordCode(tables.codeRecord(2)), u"600002");
    EXPECT_EQ(tables.stockName(2), u"乙科技股"); // 乙科技股份 cut to 8 GBK bytes
    ASSERT_EQ(tables.sectors.recordCount(), 2);
    EXPECT_EQ(tables.sectorName(0), u"半导体");
    EXPECT_EQ(tables.sectorName(1), u"银行");
    ASSERT_EQ(tables.holders.recordCount(), 2);
    EXPECT_EQ(tables.holderName(0), u"甲投资管理有限公司");
    EXPECT_EQ(tables.holderName(1), u"乙资产管理有限公司");
}

TEST_F(HandMadeMarket, ReportCountsEverySkippedRow) {
    EXPECT_EQ(report().read(RawFile::Holders), 24);
    EXPECT_EQ(report().used(RawFile::Holders), 20);
    EXPECT_EQ(report().skipped("duplicate row"), 1);
    EXPECT_EQ(report().skipped("report date not a quarter end"), 1);
    EXPECT_EQ(report().skipped("announced after the as-of date"), 1);
    EXPECT_EQ(report().skipped("no price by the report date"), 1);
    EXPECT_EQ(report().skippedTotal(), 4);
    EXPECT_EQ(report().read(RawFile::Prices), 19);
    EXPECT_EQ(report().used(RawFile::Prices), 19);
    EXPECT_EQ(report().managers, 2);
    EXPECT_EQ(report().stocks, 3);
    EXPECT_EQ(report().records, 5);
    EXPECT_TRUE(report().summaryLines().join(u'\n').contains(
        u"announced after the as-of date: 1 (holders.csv:25)"));
}

// Without --as-of the latest announcement is the as-of date: the late list becomes visible and
// its manager joins the ranking, first by its GBK bytes (丙 B1FB before 甲 BCD7). That list is
// 000003's of 20250930 announced again: it replaces the one of 20251020, so 甲's 1000 shares of
// 000003 (line 24) count no more.
TEST(AnalysisAsOf, DefaultsToTheLatestAnnouncement) {
    RawFixture raw;
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(raw.folder(), {}, report);
    EXPECT_EQ(result.asOf, 20251105);
    ASSERT_EQ(result.ranking.size(), 3u);
    EXPECT_EQ(result.ranking[0].smName, u"丙投资有限公司");
    EXPECT_EQ(result.ranking[0].firstTime, 20251105);
    EXPECT_EQ(result.ranking[1].smName, u"甲投资管理有限公司");
    EXPECT_EQ(result.ranking[1].twoOptCount, 2); // 600001 and 600002
    EXPECT_EQ(report.skipped("announced after the as-of date"), 0);
    EXPECT_EQ(report.skipped("replaced by a later list"), 1);
    EXPECT_TRUE(report.summaryLines().join(u'\n').contains(
        u"replaced by a later list: 1 (holders.csv:24)"));
}

// Prices and holders are read at the same time, so the price reader meets days before it knows
// the latest announcement: a day after it must not become the price at the as-of date. 600001
// trades on 20251104 at 13 and on 20251120 at 50; D = 20251105 takes 13 (甲's CurSum = 1800 × 13
// + 200 × 31; its 000003 list is replaced then), the same as when D is given.
TEST(AnalysisAsOf, DefaultDateIgnoresLaterPrices) {
    RawFixture raw;
    raw.replace(QStringLiteral("prices.csv"), "600001,20251031,12,1.1\n",
                "600001,20251031,12,1.1\n600001,20251104,13,1.1\n600001,20251120,50,1.1\n");
    InputReport defaultReport;
    InputReport givenReport;
    const AnalysisResult byDefault = analyzeRawFolder(raw.folder(), {}, defaultReport);
    const AnalysisResult given = analyzeRawFolder(raw.folder(), {20251105}, givenReport);
    ASSERT_EQ(byDefault.ranking.size(), 3u);
    EXPECT_EQ(byDefault.ranking[1].smName, u"甲投资管理有限公司");
    EXPECT_DOUBLE_EQ(byDefault.ranking[1].curSum, 1800 * 13 + 200 * 31);
    ASSERT_EQ(byDefault.recentHoldings.size(), given.recentHoldings.size());
    for (std::size_t i = 0; i < given.recentHoldings.size(); ++i) {
        EXPECT_EQ(byDefault.recentHoldings[i].amount, given.recentHoldings[i].amount);
        EXPECT_EQ(byDefault.recentHoldings[i].driftGainRate, given.recentHoldings[i].driftGainRate);
    }
    for (std::size_t i = 0; i < given.ranking.size(); ++i)
        EXPECT_EQ(byDefault.ranking[i].curSum, given.ranking[i].curSum);
    EXPECT_EQ(defaultReport.summaryLines(), givenReport.summaryLines());
}

// Before the second quarter's lists are announced only the first quarter is visible.
TEST(AnalysisAsOf, SeesNothingAnnouncedLater) {
    RawFixture raw;
    InputReport report;
    const AnalysisResult result = analyzeRawFolder(raw.folder(), {20250501}, report);
    ASSERT_EQ(result.ranking.size(), 2u);
    for (const HoldingHistoryRow& row : result.history)
        EXPECT_EQ(row.reportDate, 20250331);
    ASSERT_EQ(result.pools[0].size(), 2u); // 600001 and 600002; 000003 had no price yet
    // 乙 in 600001: 500 units bought at a quarter mean of 11, worth 500 × 12 at the as-of date.
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[1].smID, 1);
    EXPECT_EQ(result.records[1].codeID, 1);
    EXPECT_EQ(result.records[1].driftGainRate, 909); // 6000 / 5500 − 1 = 0.0909
}

// A mistyped 公告日 after the index's last day (20251105) is a bad row: it neither moves the
// default D nor counts as of a later D.
TEST(AnalysisAsOf, AnAnnouncementAfterTheLastIndexDayIsABadRow) {
    for (const int asOf : {0, 20251031, 20530101}) {
        SCOPED_TRACE(asOf);
        RawFixture raw;
        raw.write(QStringLiteral("holders.csv"),
                  raw.read(QStringLiteral("holders.csv")) +
                      "600002,20250930,20521020,丁投资有限公司-丁一号私募证券投资基金,私募基金,"
                      "100,0.10,新进\n");
        InputReport report;
        const AnalysisResult result = analyzeRawFolder(raw.folder(), {asOf}, report);
        EXPECT_EQ(result.asOf, asOf == 0 ? 20251105 : asOf);
        EXPECT_EQ(report.skipped("announced after the last index day"), 1);
        EXPECT_TRUE(report.summaryLines().join(u'\n').contains(
            u"announced after the last index day: 1 (holders.csv:26)"));
        for (const FundRankRow& row : result.ranking)
            EXPECT_NE(row.smName, u"丁投资有限公司");
    }
}

// The pools take every stock whose latest list is current on D (its report period one of the
// three latest quarter ends on or before D), each with its own latest period. As of 20251010 with
// only 600002's third-quarter list out (announced 20251005), 600001 stays with its 20250630 list
// (甲 and 乙); a year on, the lists of 20250930 are no longer current.
TEST(AnalysisAsOf, PoolsTakeEveryStockWhoseLatestListIsCurrent) {
    const struct {
        int asOf;
        std::vector<std::pair<int, int>> holdingPool; // T_smCG: CodeID, DataTime
        std::vector<int> managers;                    // its smCount
    } cases[] = {
        {20251010, {{1, 20250630}, {2, 20250930}}, {2, 2}},
        {20260629, {{0, 20250930}, {1, 20250930}, {2, 20250930}}, {1, 1, 2}},
        {20260630, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asOf);
        RawFixture raw;
        QByteArray bytes = raw.read(QStringLiteral("holders.csv"));
        raw.write(QStringLiteral("holders.csv"),
                  bytes.replace("600002,20250930,20251020", "600002,20250930,20251005"));
        InputReport report;
        const AnalysisResult result = analyzeRawFolder(raw.folder(), {c.asOf}, report);
        std::vector<std::pair<int, int>> pool;
        std::vector<int> managers;
        for (const PoolRow& row : result.pools[0]) {
            pool.emplace_back(row.codeID, row.dataTime);
            managers.push_back(row.smCount);
        }
        EXPECT_EQ(pool, c.holdingPool);
        EXPECT_EQ(managers, c.managers);
    }
}

// A list announced again replaces the earlier one (a list: the rows of one code, report period
// and announcement). 600002's 20250630 list (乙 1000 shares, the mutual fund 3000), announced
// 20250720, is announced again on 20250801: as it was, or corrected to 1500 shares for 乙. From
// then on only the later list counts; before it, the earlier one stands.
TEST(AnalysisAsOf, AListAnnouncedAgainReplacesTheEarlierOne) {
    const struct {
        const char* what;
        const char* shares; // 乙's in the list of 20250801
        int asOf;
        std::vector<std::pair<double, HoldingChange>> history; // 乙 in 600002 by period
        double amount;                                         // its T_smAll Amount
        qint64 replaced;
    } cases[] = {
        {"repeated",
         "1000",
         kAsOf,
         {{1000, HoldingChange::New},
          {1000, HoldingChange::Unchanged},
          {2001, HoldingChange::Unchanged}},
         20000,
         2},
        {"corrected",
         "1500",
         kAsOf,
         {{1000, HoldingChange::New}, {1500, HoldingChange::Added}, {2001, HoldingChange::Reduced}},
         20000 + 500 * 23,
         2},
        {"corrected, not yet announced",
         "1500",
         20250730,
         {{1000, HoldingChange::New}, {1000, HoldingChange::Unchanged}},
         20000,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawFixture raw;
        const QByteArray again =
            QByteArray("600002,20250630,20250801,乙资产管理有限公司-乙成长私募基金,,") + c.shares +
            ",2.00,\n600002,20250630,20250801,中国银行股份有限公司-华夏成长混合型证券投资基金,"
            "证券投资基金,3000,6.00,\n";
        const QByteArray bytes = raw.read(QStringLiteral("holders.csv"));
        raw.write(QStringLiteral("holders.csv"), bytes + again);
        InputReport report;
        const AnalysisResult result = analyzeRawFolder(raw.folder(), {c.asOf}, report);
        std::vector<std::pair<double, HoldingChange>> history;
        for (const HoldingHistoryRow& row : result.history)
            if (row.smID == 1 && row.codeID == 2)
                history.emplace_back(row.shares, row.change);
        EXPECT_EQ(history, c.history);
        const auto record =
            std::find_if(result.records.begin(), result.records.end(),
                         [](const OperationRecordRow& r) { return r.smID == 1 && r.codeID == 2; });
        ASSERT_NE(record, result.records.end());
        EXPECT_DOUBLE_EQ(record->amount, c.amount);
        EXPECT_EQ(report.skipped("replaced by a later list"), c.replaced);
        EXPECT_EQ(report.skipped("duplicate row"), 1); // the mutual fund's row of line 5 only
    }
}

// 乙 followed from 20250630, the first index day after its FirstTime 20250420: the lists of
// 20250331 (500 × 12 in 600001, 1000 × 20 in 600002), of 20250630 from 20250930 (300 × 14, 1000 ×
// 24) and of 20250930 from 20251031 (600001's without 乙: sold; 2001 × 13 in 600002). P of
// 600001: 14, 14, 10 × 1.1, 12 × 1.1; of 600002: 24, 12 × 2, 13 × 2, 15.5 × 2.
TEST_F(HandMadeMarket, FollowerBacktestOfAManager) {
    const double k = kDefaultFollowCost;
    double units1 = (1 - k) * 6000 / 26000 / 14;
    double units2 = (1 - k) * 20000 / 26000 / 24;
    const double v0701 = units1 * 14 + units2 * 24;
    const double v0930 = units1 * 11 + units2 * 26;
    double traded = std::abs(4200.0 / 28200 * v0930 - units1 * 11) +
                    std::abs(24000.0 / 28200 * v0930 - units2 * 26);
    units1 = 4200.0 / 28200 * (v0930 - k * traded) / 11;
    units2 = 24000.0 / 28200 * (v0930 - k * traded) / 26;
    const double v1031 = units1 * 13.2 + units2 * 31;

    std::vector<FollowValueRow> rows;
    for (const FollowValueRow& row : result().follow.values) {
        if (row.smID == 1)
            rows.push_back(row);
    }
    const std::tuple<int, double, double> expected[] = {{20250630, 1, 1},
                                                        {20250701, v0701, 1},
                                                        {20250930, v0930, 1300.0 / 1200},
                                                        {20251031, v1031, 1250.0 / 1200}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].date, std::get<0>(expected[i]));
        EXPECT_NEAR(rows[i].value, std::get<1>(expected[i]), 1e-12);
        EXPECT_NEAR(rows[i].indexValue, std::get<2>(expected[i]), 1e-12);
    }
    ASSERT_EQ(result().follow.summaries.size(), 2u);
    const FollowSummaryRow& sum = result().follow.summaries[1];
    EXPECT_EQ(sum.smID, 1);
    EXPECT_EQ(sum.startDate, 20250630);
    EXPECT_EQ(sum.totalRate, rateOf(v1031 - 1));
    EXPECT_EQ(sum.yearRate, sum.totalRate);
    EXPECT_EQ(sum.maxDrawdown, 10); // 1 − 0.999: the first trade's cost
    EXPECT_EQ(sum.indexRate, rateOf(1250.0 / 1200 - 1));
    EXPECT_EQ(sum.trades, 3);
}

// Rows announced after D, index days and prices after it change nothing of the backtest.
TEST(AnalysisAsOf, FollowerBacktestSeesNothingLater) {
    RawFixture later;
    later.replace(QStringLiteral("holders.csv"),
                  "600002,20250930,20251020,乙资产管理有限公司-乙成长私募基金,,2001,4.00,1001\n",
                  "600002,20250930,20251020,乙资产管理有限公司-乙成长私募基金,,2001,4.00,1001\n"
                  "600002,20250930,20251101,乙资产管理有限公司-乙成长私募基金,,9001,4.00,1001\n"
                  "600001,20250930,20251102,乙资产管理有限公司-乙成长私募基金,,700,1.00,新进\n");
    later.replace(QStringLiteral("index.csv"), "20251031,1250\n",
                  "20251031,1250\n20251103,1500\n20251104,900\n");
    later.replace(QStringLiteral("prices.csv"), "600001,20251031,12,1.1\n",
                  "600001,20251031,12,1.1\n600001,20251103,30,1.1\n");
    RawFixture without;
    without.replace(QStringLiteral("holders.csv"),
                    "000003,20250930,20251105,丙投资有限公司-丙一号私募证券投资基金,私募基金,1000,"
                    "5.00,新进\n",
                    "");
    InputReport laterReport;
    InputReport withoutReport;
    const AnalysisResult a = analyzeRawFolder(later.folder(), {kAsOf}, laterReport);
    const AnalysisResult b = analyzeRawFolder(without.folder(), {kAsOf}, withoutReport);
    ASSERT_EQ(a.follow.values.size(), b.follow.values.size());
    ASSERT_FALSE(a.follow.values.empty());
    for (std::size_t i = 0; i < a.follow.values.size(); ++i) {
        EXPECT_EQ(a.follow.values[i].smID, b.follow.values[i].smID);
        EXPECT_EQ(a.follow.values[i].date, b.follow.values[i].date);
        EXPECT_EQ(a.follow.values[i].value, b.follow.values[i].value);
        EXPECT_EQ(a.follow.values[i].indexValue, b.follow.values[i].indexValue);
    }
    ASSERT_EQ(a.follow.summaries.size(), b.follow.summaries.size());
    for (std::size_t i = 0; i < a.follow.summaries.size(); ++i) {
        const FollowSummaryRow& x = a.follow.summaries[i];
        const FollowSummaryRow& y = b.follow.summaries[i];
        EXPECT_EQ(std::tie(x.smID, x.startDate, x.totalRate, x.yearRate, x.maxDrawdown, x.indexRate,
                           x.trades),
                  std::tie(y.smID, y.startDate, y.totalRate, y.yearRate, y.maxDrawdown, y.indexRate,
                           y.trades));
    }
}

} // namespace
} // namespace tamso
