#include "views/follow/followedmoves.h"

#include "data/referencetables.h"
#include "data/reportperiod.h"
#include "data/valueformat.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "views/holders/stockholders.h"
#include "views/holders/stocklookup.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace tamso {

namespace {

int changeOrder(int change) {
    switch (change) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 3;
    }
}

} // namespace

qint32 loadedDataTime(MemDatabase& db) {
    if (!db.hasTable(u"T_smPHB"))
        return 0;
    MemQuery query(&db);
    query.setSql(QStringLiteral("select max(DataTime) as Latest from T_smPHB"));
    query.open();
    const qint32 latest =
        query.eof() || query.fieldIsNull(u"Latest") ? 0 : query.fieldAsInt(u"Latest");
    query.close();
    return latest;
}

std::vector<qint32> periodsToList(std::vector<qint32> periods, qint32 seenReportDate) {
    std::sort(periods.begin(), periods.end(), std::greater<>());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    if (periods.empty())
        return periods;
    const auto seen = std::find_if(periods.begin(), periods.end(),
                                   [seenReportDate](qint32 p) { return p <= seenReportDate; });
    if (seenReportDate == 0 || seen == periods.begin())
        return {periods.front()};
    periods.erase(seen, periods.end());
    return periods;
}

namespace {

// The fund moves the open query holds, in the order of the list: new, added, reduced, left, then
// by value.
std::vector<FundMove> movesOfRows(MemQuery& rows, const ReferenceTables& tables, qint32 period,
                                  bool hasShareChange, const QString& fund) {
    std::vector<FundMove> moves;
    for (rows.first(); !rows.eof(); rows.next()) {
        FundMove move;
        move.fund = fund.isEmpty() ? tables.holderName(rows.fieldAsInt(u"smID")) : fund;
        move.codeId = rows.fieldAsInt(u"CodeID");
        move.change = rows.fieldAsInt(u"Change");
        move.value = rows.fieldAsDouble(u"Value");
        move.reportDate = period;
        if (hasShareChange)
            move.shareChange = rows.fieldAsDouble(u"ShareChange");
        moves.push_back(move);
    }
    std::stable_sort(moves.begin(), moves.end(), [](const FundMove& a, const FundMove& b) {
        if (changeOrder(a.change) != changeOrder(b.change))
            return changeOrder(a.change) < changeOrder(b.change);
        return a.value > b.value;
    });
    return moves;
}

std::vector<qint32> historyPeriods(MemDatabase& db) {
    MemQuery query(&db);
    query.setSql(QStringLiteral("select distinct ReportDate as Period from T_smHist"));
    query.open();
    std::vector<qint32> periods;
    for (query.first(); !query.eof(); query.next())
        periods.push_back(query.fieldAsInt(u"Period"));
    query.close();
    return periods;
}

bool historyHasShareChange(MemDatabase& db) {
    // Data written before the history had its bonus-adjusted change show no change at all: the
    // plain difference of the shares can contradict the direction.
    MemQuery columns(&db);
    columns.setSql(QStringLiteral("select * from T_smHist limit 0"));
    columns.open();
    const bool has = columns.hasField(u"ShareChange");
    columns.close();
    return has;
}

} // namespace

FollowedMoves readFollowedMoves(MemDatabase& db, const ReferenceTables& tables,
                                const QStringList& names, const QStringList& stockCodes,
                                qint32 seenReportDate) {
    FollowedMoves result;
    const std::vector<qint32> periods = historyPeriods(db);
    if (!periods.empty())
        result.reportDate = *std::max_element(periods.begin(), periods.end());
    result.periods = periodsToList(periods, seenReportDate);

    std::vector<std::pair<QString, qint32>> funds;
    std::map<QString, qint32> idOfName;
    for (int id = 0; id < tables.holders.recordCount(); ++id) {
        const QString name = tables.holderName(id);
        if (names.contains(name) && !idOfName.count(name))
            idOfName[name] = id;
    }
    for (const QString& name : names) {
        if (const auto found = idOfName.find(name); found != idOfName.end())
            funds.emplace_back(name, found->second);
        else
            result.missingFunds.append(name);
    }
    std::vector<qint32> stocks;
    for (const QString& code : stockCodes) {
        const qint32 codeId = codeIdOfStockCode(tables, code);
        if (codeId >= 0)
            stocks.push_back(codeId);
        else
            result.missingStocks.append(code);
    }
    if (result.periods.empty() || (funds.empty() && stocks.empty()))
        return result;

    const QString shareChange =
        historyHasShareChange(db) ? QStringLiteral(", ShareChange") : QString();
    MemQuery fundRows(&db);
    fundRows.setSql(QStringLiteral("select CodeID, Value, Change%1 from T_smHist where smID = "
                                   ":fund and ReportDate = :period and Change <> 3")
                        .arg(shareChange));
    MemQuery stockRows(&db);
    stockRows.setSql(QStringLiteral("select smID, CodeID, Value, Change%1 from T_smHist where "
                                    "CodeID = :code and ReportDate = :period and Change <> 3")
                         .arg(shareChange));
    for (const qint32 period : result.periods) {
        std::set<std::pair<QString, qint32>> listed;
        for (const auto& [name, id] : funds) {
            fundRows.close();
            fundRows.setParam(u"fund", id);
            fundRows.setParam(u"period", period);
            fundRows.open();
            for (FundMove& move :
                 movesOfRows(fundRows, tables, period, !shareChange.isEmpty(), name)) {
                listed.emplace(move.fund, move.codeId);
                result.moves.push_back(std::move(move));
            }
        }
        for (const qint32 codeId : stocks) {
            stockRows.close();
            stockRows.setParam(u"code", codeId);
            stockRows.setParam(u"period", period);
            stockRows.open();
            for (FundMove& move :
                 movesOfRows(stockRows, tables, period, !shareChange.isEmpty(), QString()))
                if (!listed.count({move.fund, move.codeId}))
                    result.moves.push_back(std::move(move));
        }
    }
    fundRows.close();
    stockRows.close();
    return result;
}

bool shouldShowMovesAtStart(qint32 dataTime, qint32 shownDataTime, const FollowedMoves& moves,
                            qint32 seenReportDate) {
    return dataTime != 0 && dataTime != shownDataTime &&
           (seenReportDate == 0 || moves.reportDate > seenReportDate) && !moves.moves.empty();
}

QString followedMovesTitle(qint32 reportDate) {
    return QStringLiteral("关注私募动向（") + reportPeriodText(reportDate) + QStringLiteral("）");
}

QString followedPeriodsText(const FollowedMoves& moves) {
    if (moves.periods.size() < 2)
        return reportPeriodText(moves.periods.empty() ? moves.reportDate : moves.periods.front());
    return reportPeriodText(moves.periods.back()) + QStringLiteral("至") +
           reportPeriodText(moves.periods.front());
}

QString followedMovesTitle(const FollowedMoves& moves) {
    return QStringLiteral("关注私募动向（") + followedPeriodsText(moves) + QStringLiteral("）");
}

QString missingFundText(const QString& name) {
    return QStringLiteral("私募 ") + name;
}

QString missingStockText(const QString& code) {
    return QStringLiteral("股票 ") + code;
}

std::array<QString, 6> followedMoveCells(const FundMove& move, const ReferenceTables& tables) {
    QString change;
    if (move.shareChange)
        change = (*move.shareChange > 0 ? QStringLiteral("+") : QString()) +
                 twoDecimalsText(*move.shareChange / 10000.0);
    return {move.fund,
            holdingChangeText(move.change),
            codeRecordCode(tables.codeRecord(move.codeId)),
            tables.stockName(move.codeId),
            change,
            move.value > 0 ? amountTextSingle(move.value) : QString()};
}

CellStyle followedMoveCellStyle(const CellPaintInput& input) {
    TColor color = theme::kText;
    if (input.header.contains(u"代码"))
        color = theme::kFall;
    else if (input.header.contains(u"名称"))
        color = theme::kTitle;
    else if (input.header.contains(u"动向"))
        color = (input.text == u"新进" || input.text == u"加仓") ? theme::kRise : theme::kFall;
    return standardCellStyle(input, colorFromTColor(color));
}

} // namespace tamso
