/*
 * Reads one report period of T_smHist, for a fund or for a stock, and works out each row's change
 * in shares against the period before; it then turns rows into grid cells and colours. readRows
 * runs the query for either key. withShareChanges fills shareChange from the table's own
 * ShareChange column when there is one. Otherwise, for positions neither new nor unchanged, it
 * derives the change from the earlier shares scaled by the stock's bonus ratio. That ratio is the
 * median over the unchanged positions of the same stock and period, found by a second readRows
 * call and worked out once per stock.
 */
#include "views/holders/periodholdings.h"

#include "data/referencetables.h"
#include "data/valueformat.h"
#include "grid/themecolors.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "views/holders/stockholders.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tamso {

namespace {

// One query row plus what withShareChanges needs beyond PeriodHolding: the shares at the earlier
// period, and whether shareChange came from the table.
struct RawRow {
    PeriodHolding holding;
    double sharesBefore = 0;
    bool hasShareChange = false; // the table's own bonus-adjusted change
};

// A query with limit 0 returns no rows but still carries the table's columns, which tells whether
// this data has ShareChange.
bool hasShareChangeColumn(MemDatabase& db) {
    MemQuery columns(&db);
    columns.setSql(QStringLiteral("select * from T_smHist limit 0"));
    columns.open();
    const bool has = columns.hasField(u"ShareChange");
    columns.close();
    return has;
}

// Rows of T_smHist at period matching `where` (":key" bound to key), each with the shares of the
// same fund and stock at the stock's period before.
std::vector<RawRow> readRows(MemDatabase& db, const QString& where, qint32 key, qint32 reportDate) {
    // The column check runs on every call, before the SQL is built, because %2 adds h.ShareChange
    // to the select list only when the column exists.
    const bool hasShareChange = hasShareChangeColumn(db);
    MemQuery query(&db);
    // The subquery takes the same fund's and stock's shares at the latest earlier ReportDate, and
    // gives null when that pair has no earlier row. Rows come by value, largest first, with ties
    // broken by Change, CodeID and smID so that equal values keep one order between reads.
    query.setSql(QStringLiteral(
                     "select h.smID, h.CodeID, h.Shares, h.Value, h.Change%2, "
                     "(select b.Shares from T_smHist b where b.smID = h.smID and b.CodeID = "
                     "h.CodeID and b.ReportDate < h.ReportDate order by b.ReportDate desc limit 1) "
                     "as Before from T_smHist h where %1 and h.ReportDate = :period "
                     "order by h.Value desc, h.Change, h.CodeID, h.smID")
                     .arg(where, hasShareChange ? QStringLiteral(", h.ShareChange") : QString()));
    query.setParam(u"key", key);
    query.setParam(u"period", reportDate);
    query.open();
    std::vector<RawRow> rows;
    for (query.first(); !query.eof(); query.next()) {
        const MemRecord r = query.current();
        RawRow row;
        row.holding.smID = r.asInt(u"smID");
        row.holding.codeId = r.asInt(u"CodeID");
        row.holding.shares = r.asDouble(u"Shares");
        row.holding.value = r.asDouble(u"Value");
        row.holding.change = r.asInt(u"Change");
        // A pair with no earlier row counts as 0 shares before.
        row.sharesBefore = r.isNull(u"Before") ? 0 : r.asDouble(u"Before");
        row.hasShareChange = hasShareChange;
        if (hasShareChange)
            row.holding.shareChange = r.asDouble(u"ShareChange");
        rows.push_back(row);
    }
    query.close();
    return rows;
}

// The bonus ratio of stock codeId at reportDate, from its unchanged positions.
double stockBonusRatio(MemDatabase& db, qint32 codeId, qint32 reportDate) {
    std::vector<std::pair<double, double>> unchanged;
    // Runs the stock's own query at the same period, whatever key the caller used; only rows
    // marked Unchanged feed the ratio.
    for (const RawRow& row : readRows(db, QStringLiteral("h.CodeID = :key"), codeId, reportDate))
        if (row.holding.change == int(HoldingChange::Unchanged))
            unchanged.emplace_back(row.holding.shares, row.sharesBefore);
    return bonusRatio(unchanged);
}

std::vector<PeriodHolding> withShareChanges(MemDatabase& db, std::vector<RawRow> rows,
                                            qint32 reportDate) {
    // Filled the first time a stock needs a ratio, so the ratio query runs at most once per
    // distinct stock among the rows that need one.
    std::map<qint32, double> ratios; // by stock
    std::vector<PeriodHolding> result;
    result.reserve(rows.size());
    for (RawRow& row : rows) {
        PeriodHolding& h = row.holding;
        if (row.hasShareChange) {
            // Written by the analysis in the period's shares: nothing to work out.
        } else if (h.change == int(HoldingChange::Unchanged)) {
            h.shareChange = 0;
        } else if (h.change == int(HoldingChange::New)) {
            h.shareChange = h.shares;
        } else {
            auto ratio = ratios.find(h.codeId);
            if (ratio == ratios.end())
                ratio = ratios.emplace(h.codeId, stockBonusRatio(db, h.codeId, reportDate)).first;
            h.shareChange = h.shares - row.sharesBefore * ratio->second;
        }
        result.push_back(h);
    }
    return result;
}

// Shares are shown in ten-thousands, and a value above 0 gets a leading +, which
// periodHoldingCellStyle reads for its colour: 25000 shares is 2.5 with a +.
QString signedSharesText(double shares) {
    return (shares > 0 ? QStringLiteral("+") : QString()) + twoDecimalsText(shares / 10000.0);
}

} // namespace

// Pairs where either side is 0 or less give no ratio. Example: (1300, 1000), (2600, 2000) and
// (1000, 1000) give 1.3, 1.3 and 1.0. nth_element puts the element at index 1 of the sorted order
// in place, 1.3, and rounding to hundredths keeps 1.3. With an even count, the upper of the two
// middle ratios is taken.
double bonusRatio(const std::vector<std::pair<double, double>>& unchangedNowAndBefore) {
    std::vector<double> ratios;
    for (const auto& [now, before] : unchangedNowAndBefore)
        if (before > 0 && now > 0)
            ratios.push_back(now / before);
    if (ratios.empty())
        return 1;
    // The middle one: a fund's odd lots do not move it.
    std::nth_element(ratios.begin(), ratios.begin() + qsizetype(ratios.size() / 2), ratios.end());
    return std::round(ratios[ratios.size() / 2] * 100) / 100;
}

std::vector<PeriodHolding> readFundPeriodHoldings(MemDatabase& db, qint32 smID, qint32 reportDate) {
    return withShareChanges(db, readRows(db, QStringLiteral("h.smID = :key"), smID, reportDate),
                            reportDate);
}

std::vector<PeriodHolding> readStockPeriodHolders(MemDatabase& db, qint32 codeId,
                                                  qint32 reportDate) {
    return withShareChanges(db, readRows(db, QStringLiteral("h.CodeID = :key"), codeId, reportDate),
                            reportDate);
}

// A value of 0 or less leaves the value cell empty rather than showing an amount; the same holds
// in stockPeriodCells.
std::array<QString, 6> fundPeriodCells(const PeriodHolding& row, const ReferenceTables& tables) {
    return {codeRecordCode(tables.codeRecord(row.codeId)),
            tables.stockName(row.codeId),
            twoDecimalsText(row.shares / 10000.0),
            row.value > 0 ? amountTextSingle(row.value) : QString(),
            signedSharesText(row.shareChange),
            holdingChangeText(row.change)};
}

std::array<QString, 5> stockPeriodCells(const PeriodHolding& row, const ReferenceTables& tables) {
    return {tables.holderName(row.smID), twoDecimalsText(row.shares / 10000.0),
            row.value > 0 ? amountTextSingle(row.value) : QString(),
            signedSharesText(row.shareChange), holdingChangeText(row.change)};
}

// Colours go by header text first: a header containing 代码 or 名称 colours its whole column. 变动 is
// matched exactly, so the 持股变动 column falls to the last branch, which goes by the sign its text
// starts with.
CellStyle periodHoldingCellStyle(const CellPaintInput& input) {
    TColor color = theme::kText;
    if (input.header.contains(u"代码"))
        color = theme::kFall;
    else if (input.header.contains(u"名称"))
        color = theme::kTitle;
    else if (input.header == u"变动")
        color = (input.text == u"新进" || input.text == u"加仓")         ? theme::kRise
                : (input.text == u"减仓" || input.text == u"退出前十大") ? theme::kFall
                                                                         : theme::kText;
    else if (input.header.contains(u"持股变动"))
        color = input.text.startsWith(u'+')   ? theme::kRise
                : input.text.startsWith(u'-') ? theme::kFall
                                              : theme::kText;
    return standardCellStyle(input, colorFromTColor(color));
}

} // namespace tamso
