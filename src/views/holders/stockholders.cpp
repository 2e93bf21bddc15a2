/*
 * Reads a stock's private-fund holders from an in-memory database and formats them for a grid.
 * readStockHolders runs its queries in sequence: per-period totals from T_smHist, the latest
 * period of all data, the stock's own latest period, then that period's holder rows. It then
 * merges gains from T_smNear and holding times from T_smAll onto those rows by smID, when those
 * tables are loaded. The remaining functions turn the result into the panel's state line, a row's
 * six cells and each cell's colour.
 */
#include "views/holders/stockholders.h"

#include "data/referencetables.h"
#include "data/reportperiod.h"
#include "data/valueformat.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"

#include <algorithm>
#include <map>

namespace tamso {

QString holdingChangeText(int change) {
    // The int is cast straight to the enum, so a value outside 1..5 matches no case and falls
    // through to the empty string.
    switch (HoldingChange(change)) {
    case HoldingChange::New:
        return QStringLiteral("新进");
    case HoldingChange::Added:
        return QStringLiteral("加仓");
    case HoldingChange::Unchanged:
        return QStringLiteral("不变");
    case HoldingChange::Reduced:
        return QStringLiteral("减仓");
    case HoldingChange::Left:
        return QStringLiteral("退出前十大");
    }
    return {};
}

QStringList stockHolderTables() {
    return {QStringLiteral("T_smHist"), QStringLiteral("T_smNear"), QStringLiteral("T_smAll")};
}

namespace {

// Opens the query, calls each once per record in result order, then closes it. This lets every
// query below be read in one call.
template <typename Each> void forEachRecord(MemQuery& query, Each each) {
    query.open();
    for (query.first(); !query.eof(); query.next())
        each(query.current());
    query.close();
}

} // namespace

StockHolders readStockHolders(MemDatabase& db, const ReferenceTables& tables, qint32 codeId) {
    StockHolders result;
    MemQuery history(&db);
    // Change 5 rows (funds that left) are excluded, so a period where funds only left produces no
    // history entry.
    history.setSql(QStringLiteral(
        "select ReportDate, sum(Value) as Total, count(*) as Funds from T_smHist "
        "where CodeID = :code and Change between 1 and 4 group by ReportDate order by ReportDate"));
    history.setParam(u"code", codeId);
    forEachRecord(history, [&](const MemRecord& r) {
        result.history.push_back({r.asInt(u"ReportDate"), r.asDouble(u"Total"), r.asInt(u"Funds")});
    });

    MemQuery dataLatest(&db);
    // This is the maximum over the whole table, not just this stock. It is null only when the
    // table is empty, which leaves dataReportDate at 0.
    dataLatest.setSql(QStringLiteral("select max(ReportDate) as Latest from T_smHist"));
    forEachRecord(dataLatest, [&](const MemRecord& r) {
        if (!r.isNull(u"Latest"))
            result.dataReportDate = r.asInt(u"Latest");
    });

    // The latest period at which the stock's list was compared, funds that left included: when
    // every fund left, the stock has no private holder now.
    MemQuery latest(&db);
    // This query counts Change 5 rows too. reportDate can therefore be a period at which every
    // fund left, and the holder query below then returns nothing.
    latest.setSql(
        QStringLiteral("select max(ReportDate) as Latest from T_smHist where CodeID = :code"));
    latest.setParam(u"code", codeId);
    forEachRecord(latest, [&](const MemRecord& r) {
        if (!r.isNull(u"Latest"))
            result.reportDate = r.asInt(u"Latest");
    });
    // A reportDate of 0 means the stock never appears in T_smHist. The result then carries only
    // history and dataReportDate.
    if (result.reportDate == 0)
        return result;

    MemQuery rows(&db);
    // Ties in value are broken by smID, so the order of equal holdings is the same on every read.
    rows.setSql(QStringLiteral("select smID, Shares, Value, Change from T_smHist where CodeID = "
                               ":code and ReportDate = :period and Change between 1 and 4 "
                               "order by Value desc, smID"));
    rows.setParam(u"code", codeId);
    rows.setParam(u"period", result.reportDate);
    forEachRecord(rows, [&](const MemRecord& r) {
        StockHolder h;
        h.smID = r.asInt(u"smID");
        h.name = tables.holderName(h.smID);
        h.shares = r.asDouble(u"Shares");
        h.value = r.asDouble(u"Value");
        h.change = r.asInt(u"Change");
        result.holders.push_back(h);
    });
    // Returning here skips the T_smNear and T_smAll queries when there is no row to merge into.
    if (result.holders.empty())
        return result;

    // The pointers stay valid because result.holders gets no further push_back after this point.
    // If an smID were duplicated, the later row would win the map entry.
    std::map<qint32, StockHolder*> bySmId;
    for (StockHolder& h : result.holders)
        bySmId[h.smID] = &h;
    if (db.hasTable(u"T_smNear")) {
        MemQuery gains(&db);
        gains.setSql(
            QStringLiteral("select smID, DriftGainRate from T_smNear where CodeID = :code"));
        gains.setParam(u"code", codeId);
        forEachRecord(gains, [&](const MemRecord& r) {
            // Rows for funds that are not in the current holder list are ignored.
            if (auto it = bySmId.find(r.asInt(u"smID")); it != bySmId.end()) {
                // hasGain separates a gain of exactly 0 from a fund that has no T_smNear row.
                it->second->hasGain = true;
                it->second->driftGainRate = r.asInt(u"DriftGainRate");
            }
        });
    }
    if (db.hasTable(u"T_smAll")) {
        MemQuery times(&db);
        times.setSql(QStringLiteral("select smID, HoldTime from T_smAll where CodeID = :code"));
        times.setParam(u"code", codeId);
        forEachRecord(times, [&](const MemRecord& r) {
            if (auto it = bySmId.find(r.asInt(u"smID")); it != bySmId.end())
                it->second->holdMonths = r.asInt(u"HoldTime");
        });
    }
    return result;
}

QString stockHoldersStateText(const StockHolders& holders) {
    // The count is the number of Change 1..4 rows at the stock's latest period.
    if (!holders.holders.empty())
        return QStringLiteral("持有该股票的私募：%1家").arg(holders.holders.size());
    // dataReportDate is 0 only when T_smHist has no rows, so there is no period to name.
    if (holders.dataReportDate == 0)
        return QStringLiteral("没有私募基金持有该股票。");
    return QStringLiteral("截至%1，没有私募基金持有该股票")
        .arg(reportPeriodText(holders.dataReportDate));
}

std::array<QString, 6> stockHolderCells(const StockHolder& holder) {
    // Shares are divided by 10000 to match the header's 万股 unit: 1,234,500 shares gives 123.45.
    return {holder.name,
            twoDecimalsText(holder.shares / 10000.0),
            amountTextSingle(holder.value),
            holdingChangeText(holder.change),
            holder.hasGain ? percentText(holder.driftGainRate) : QString(),
            holder.holdMonths >= 0 ? monthsText(holder.holdMonths) : QString()};
}

CellStyle stockHolderCellStyle(const CellPaintInput& input) {
    TColor color = theme::kText;
    // Columns are matched by header substring, and the name test comes first.
    if (input.header.contains(u"名称"))
        color = theme::kTitle;
    else if (input.header.contains(u"变动"))
        color = (input.text == u"新进" || input.text == u"加仓") ? theme::kRise
                : input.text == u"减仓"                          ? theme::kFall
                                                                 : theme::kText;
    else if (input.header.contains(u"盈亏") && input.text.contains(u"%"))
        color = input.text.startsWith(u'-') ? theme::kFall : theme::kRise;
    return standardCellStyle(input, colorFromTColor(color));
}

} // namespace tamso
