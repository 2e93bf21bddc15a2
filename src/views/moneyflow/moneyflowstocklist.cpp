/*
 * Turns a stock-list document into grid rows for one market. readStockList keeps only the items of
 * that exchange and numbers them. It then formats ten numeric members through the kNumberColumns
 * table. The two header functions give the comma texts that setMoneyFlowHeader puts into the
 * grids.
 */
#include "views/moneyflow/moneyflowstocklist.h"

#include "data/valueformat.h"
#include "views/moneyflow/jsonmembers.h"

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Number members of an item, in the order of the grid's columns 3 to 12, with the divisor that
// turns them into the unit of their column.
struct NumberColumn {
    const char* member;
    double divisor;
};
// Entries follow the column order after the three text columns. Only the inflow is scaled: 2500000
// becomes 2.5 and is shown as "2.50" under 资金净流入（百万）.
constexpr NumberColumn kNumberColumns[] = {
    {"updownratio", 1},    {"inflowfunds", 1000000},
    {"relativeinflow", 1}, {"inoutvalueratio", 1},
    {"dlnl", 1},           {"zlzpbbh", 1},
    {"zlzpbzs", 1},        {"peratio", 1},
    {"pbratio", 1},        {"eps", 1},
};

} // namespace

QString stockGridHeader() {
    return QStringLiteral("序号,股票代码,股票名称,当日涨幅,资金净流入（百万）,相对资金净流入,"
                          "内外盘资金比例,动力能量,主力占盘比变化%,主力占盘比增速%,市盈率,市净率,"
                          "每股收益");
}

QString industryGridHeader() {
    return QStringLiteral("序号,行业代码,行业名称,资金净流入（百万）,资金净流入比,内外盘资金比例,"
                          "动力能量,主力占盘比变化%,主力占盘比增速%");
}

StockList readStockList(const Json& document, int market) {
    StockList list;
    const Json& items = memberOf(document, "item");
    // Without an "item" list, hasList stays false and the grid code empties the grid.
    if (!items.is_array())
        return list;
    list.hasList = true;

    const Json& updateTimes = memberOf(document, "updatetime");
    // An empty or non-list "updatetime" leaves updateTime unset, so the label is not touched.
    if (updateTimes.is_array() && !updateTimes.empty())
        list.updateTime = memberText(updateTimes.front());

    // Row numbers count kept rows only: the first item of the chosen market is row 1, even when
    // items of the other exchange come before it.
    for (const Json& item : items) {
        if (memberInteger(memberOf(item, "exchange")) != market)
            continue;
        QStringList row;
        row.reserve(kStockColumnCount);
        row << QString::number(list.rows.size() + 1) << memberText(memberOf(item, "stockcode"))
            << memberText(memberOf(item, "stockname"));
        for (const NumberColumn& column : kNumberColumns)
            row << twoDecimalsText(memberNumber(memberOf(item, column.member)) / column.divisor);
        list.rows.push_back(std::move(row));
    }
    return list;
}

} // namespace tamso
