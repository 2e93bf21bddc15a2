/*
 * Reads the latest period's moves of the followed funds from T_smHist and turns each move into the
 * text and colours of one row of the moves list. readFollowedMoves finds the latest ReportDate,
 * maps each followed name to a holder id and queries that fund's rows. It then orders each fund's
 * moves by kind and value. loadedDataTime and shouldShowMovesAtStart decide whether the list opens
 * by itself at start.
 */
#include "views/follow/followedmoves.h"

#include "data/referencetables.h"
#include "data/reportperiod.h"
#include "data/valueformat.h"
#include "platform/memdatabase.h"
#include "platform/memquery.h"
#include "views/holders/stockholders.h"

#include <algorithm>
#include <map>

namespace tamso {

namespace {

// Sort rank of a change code: new (1) before added (2) before reduced (4), and every other code,
// such as 5, last.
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
    // Without a loaded T_smPHB there is no data date, so 0 stands for "none", the same as an empty
    // table or a null maximum.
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

FollowedMoves readFollowedMoves(MemDatabase& db, const ReferenceTables& tables,
                                const QStringList& names) {
    FollowedMoves result;
    MemQuery latest(&db);
    latest.setSql(QStringLiteral("select max(ReportDate) as Latest from T_smHist"));
    latest.open();
    if (!latest.eof() && !latest.fieldIsNull(u"Latest"))
        result.reportDate = latest.fieldAsInt(u"Latest");
    latest.close();
    // An empty history (no period) or no followed names gives a result with no moves; reportDate
    // is still set when the history has a period.
    if (result.reportDate == 0 || names.isEmpty())
        return result;

    std::map<QString, qint32> idOfName;
    for (int id = 0; id < tables.holders.recordCount(); ++id) {
        const QString name = tables.holderName(id);
        // When several holder records share a name, the lowest id is the one whose moves are read.
        if (names.contains(name) && !idOfName.count(name))
            idOfName[name] = id;
    }
    // Data written before the history had its bonus-adjusted change show no change at all: the
    // plain difference of the shares can contradict the direction.
    MemQuery columns(&db);
    // A query that returns no rows still exposes the column list, so this tells whether the table
    // has ShareChange without reading any data.
    columns.setSql(QStringLiteral("select * from T_smHist limit 0"));
    columns.open();
    const bool hasShareChange = columns.hasField(u"ShareChange");
    columns.close();
    MemQuery rows(&db);
    rows.setSql(QStringLiteral("select CodeID, Value, Change%1 from T_smHist where smID = :fund "
                               "and ReportDate = :period and Change <> 3")
                    .arg(hasShareChange ? QStringLiteral(", ShareChange") : QString()));
    for (const QString& name : names) {
        const auto found = idOfName.find(name);
        if (found == idOfName.end())
            continue;
        rows.close();
        // The same prepared query is closed and opened again with new parameters for each fund,
        // rather than building one query per fund.
        rows.setParam(u"fund", found->second);
        rows.setParam(u"period", result.reportDate);
        rows.open();
        std::vector<FundMove> fundMoves;
        for (rows.first(); !rows.eof(); rows.next()) {
            FundMove move;
            move.fund = name;
            move.codeId = rows.fieldAsInt(u"CodeID");
            move.change = rows.fieldAsInt(u"Change");
            move.value = rows.fieldAsDouble(u"Value");
            if (hasShareChange)
                move.shareChange = rows.fieldAsDouble(u"ShareChange");
            fundMoves.push_back(move);
        }
        // Sorts this fund's moves only, so funds keep the order of names. For example, moves (4,
        // 50), (1, 10), (2, 80), (1, 30) as (change, value) become (1, 30), (1, 10), (2, 80), (4,
        // 50). The sort is stable, so moves of equal kind and value keep the row order.
        std::stable_sort(fundMoves.begin(), fundMoves.end(),
                         [](const FundMove& a, const FundMove& b) {
                             if (changeOrder(a.change) != changeOrder(b.change))
                                 return changeOrder(a.change) < changeOrder(b.change);
                             return a.value > b.value;
                         });
        result.moves.insert(result.moves.end(), fundMoves.begin(), fundMoves.end());
    }
    rows.close();
    return result;
}

bool shouldShowMovesAtStart(qint32 dataTime, qint32 shownDataTime, const FollowedMoves& moves) {
    // Zero means no data date was found, so the list never opens by itself then. Nor does it open
    // for a data date already shown, or when no followed fund moved.
    return dataTime != 0 && dataTime != shownDataTime && !moves.moves.empty();
}

QString followedMovesTitle(qint32 reportDate) {
    return QStringLiteral("关注私募动向（") + reportPeriodText(reportDate) + QStringLiteral("）");
}

std::array<QString, 6> followedMoveCells(const FundMove& move, const ReferenceTables& tables) {
    QString change;
    // Data without ShareChange leaves the change cell empty. A share change of 25000 is shown in
    // units of 10,000 shares with a plus sign, as "+2.50".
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
    // Headers are tested in this order, so "股票代码" takes the code colour and both name columns take
    // the title colour. In the 动向 column, 新进 and 加仓 are shown in the rise colour and every other
    // text in the fall colour.
    if (input.header.contains(u"代码"))
        color = theme::kFall;
    else if (input.header.contains(u"名称"))
        color = theme::kTitle;
    else if (input.header.contains(u"动向"))
        color = (input.text == u"新进" || input.text == u"加仓") ? theme::kRise : theme::kFall;
    return standardCellStyle(input, colorFromTColor(color));
}

} // namespace tamso
