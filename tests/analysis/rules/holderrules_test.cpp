/*
 * Tests the holder-row rules. It checks which rows count as private by nature or by name, and how
 * a manager name is cut from a holder name. It also checks which reason, if any, makes a row
 * invisible as of a date. Finally, visibleRows filters a RawMarket's holder rows: it returns the
 * kept rows grouped by stock, fills a begin/end range into them for each stock, and reports each
 * dropped row with its file line and reason.
 */
#include "analysis/rules/holderrules.h"
#include "analysis/rules/rawmarket.h"
#include "analysis/rules/visiblerows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tamso {
namespace {

TEST(HolderRules, PrivateRowsByNatureOrName) {
    // The nature must match exactly: a shorter form or a trailing space is refused.
    EXPECT_TRUE(isPrivateNature("私募基金"));
    for (const char* other : {"", "证券投资基金", "私募", "私募基金 ", "个人"})
        EXPECT_FALSE(isPrivateNature(other)) << other;
    // The name test works on the holder name alone, independently of the nature test.
    EXPECT_TRUE(nameSaysPrivate("乙资产管理有限公司-乙成长私募基金"));
    EXPECT_FALSE(nameSaysPrivate("全国社保基金一零一组合"));
}

TEST(HolderRules, ManagerIsTheTextBeforeTheFirstDash) {
    const struct {
        const char* holder;
        const char* manager;
    } cases[] = {
        {"甲投资管理有限公司-甲成长1号私募基金", "甲投资管理有限公司"},
        {"甲投资管理有限公司－甲价值私募基金", "甲投资管理有限公司"}, // fullwidth dash
        {" 乙资产 -一号-二号", "乙资产"},                             // the first dash, trimmed
        {"丙投资有限公司", "丙投资有限公司"},                         // no dash: the whole name
        {"-无名私募", ""},                                            // nothing before the dash
    };
    // Both the ASCII and the fullwidth dash split the name. Only the first dash counts and the
    // part before it is trimmed, so a leading dash gives an empty manager.
    for (const auto& c : cases)
        EXPECT_EQ(managerName(QString::fromUtf8(c.holder)), QString::fromUtf8(c.manager))
            << c.holder;
}

TEST(HolderRules, InvisibleRowsGiveTheirReason) {
    // prices has a first trading date of 20250401. A default summary, as the last case shows,
    // counts as having no price by any report date.
    StockPriceSummary prices;
    prices.firstDate = 20250401;
    StockPriceSummary noPrices;
    const int asOf = 20251031;
    // Worked case: period 20250331 is a quarter end announced before the as-of date, but the first
    // price is 20250401, so there is no price by the report date. An announcement on the as-of
    // date itself still counts as visible.
    const struct {
        int period;
        int announced;
        const StockPriceSummary* prices;
        const char* reason; // nullptr: visible
    } cases[] = {
        {20250630, 20250820, &prices, nullptr},
        {20250930, 20251031, &prices, nullptr}, // announced on the as-of date itself
        {20250930, 20251105, &prices, "announced after the as-of date"},
        {20250515, 20250820, &prices, "report date not a quarter end"},
        {20251231, 20251030, &prices, "report date after the as-of date"},
        {20250331, 20250420, &prices, "no price by the report date"},
        {20250630, 20250820, &noPrices, "no price by the report date"},
    };
    for (const auto& c : cases) {
        HolderRow row;
        row.period = c.period;
        row.announced = c.announced;
        const char* reason = invisibilityReason(row, asOf, 20251231, *c.prices);
        // The reason is null for a visible row, so both sides map null to empty text before
        // comparing.
        EXPECT_EQ(std::string(reason != nullptr ? reason : ""),
                  std::string(c.reason != nullptr ? c.reason : ""))
            << c.period << " " << c.announced;
    }
}

// Rows equal in every required field count once, whatever lies between them in the file; the
// skipped rows come invisible ones first, by line, then the duplicates.
TEST(HolderRules, VisibleRowsDropRepeatedRowsAndReportInOrder) {
    // A two-stock market: both stocks have prices from 20250102, and the index has one close.
    RawMarket market;
    market.asOf = 20251031;
    market.stocks.resize(2);
    market.priceSummaries.resize(2);
    market.priceSummaries[0].firstDate = 20250102;
    market.priceSummaries[1].firstDate = 20250102;
    market.index.dates = {20251231};
    market.index.closes = {1000};
    market.index.begin = {0};
    market.index.end = {1};
    // The default announcement date precedes the as-of date, so a row is visible unless a case
    // overrides it.
    const auto row = [](int stock, int period, int holder, double shares, int line,
                        int announced = 20250820) {
        HolderRow r;
        r.stock = stock;
        r.period = period;
        r.announced = announced;
        r.holder = holder;
        r.shares = shares;
        r.line = line;
        return r;
    };
    market.holders = {row(1, 20250630, 0, 100, 2), row(1, 20250630, 0, 100, 9),
                      row(1, 20250630, 0, 200, 3), row(0, 20250930, 1, 50, 8, 20251105),
                      row(0, 20250630, 1, 50, 4),  row(0, 20250630, 1, 50, 7)};
    std::vector<SkippedHolderRow> skipped;
    std::vector<StockRows> stocks;
    const std::vector<HolderRow> rows = visibleRows(market, skipped, stocks);
    ASSERT_EQ(rows.size(), 3U);
    ASSERT_EQ(skipped.size(), 3U);
    EXPECT_EQ(skipped[0].line, 8);
    EXPECT_STREQ(skipped[0].reason, "announced after the as-of date");
    EXPECT_EQ(skipped[1].line, 7); // stock 0's duplicate comes before stock 1's
    EXPECT_STREQ(skipped[1].reason, "duplicate row");
    EXPECT_EQ(skipped[2].line, 9);
    ASSERT_EQ(stocks.size(), 2U);
    // Stock 0's range comes first even though its rows come later in the input, so the ranges
    // follow stock number.
    EXPECT_EQ(rows[stocks[0].begin].stock, 0);
    EXPECT_EQ(stocks[0].end - stocks[0].begin, 1U);
    EXPECT_EQ(stocks[1].end - stocks[1].begin, 2U);
}

} // namespace
} // namespace tamso
