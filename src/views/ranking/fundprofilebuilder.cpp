/*
 * Assembles a FundProfile for one listed fund from its FundSummary and the per-fund queries in
 * RankingQueries. build formats the summary fields directly, then reads the preference block and
 * the two holdings blocks separately. Each block reopens its queries with the fund's smID and
 * closes them through CloseOnExit even when a read throws. A failure is logged and replaced by
 * that block's empty form, so one broken table does not hide the rest of the profile.
 */
#include "views/ranking/fundprofilebuilder.h"

#include "data/referencetables.h"
#include "data/valueformat.h"
#include "grid/uilog.h"
#include "views/ranking/rankingqueries.h"

#include <array>
#include <exception>
#include <functional>

namespace tamso {

namespace {

// Close, set "smID", open.
void reopen(MemQuery& query, qint32 smID) {
    // Closing first lets a query left open by an earlier read be opened again with the new fund.
    query.close();
    query.setParam(u"smID", smID);
    query.open();
}

// The single largest Amount of a max(Amount) query.
double largestAmount(MemQuery& query, qint32 smID) {
    reopen(query, smID);
    // A fund with no rows gives 0, which holdingBarLength turns into the shortest bar for every
    // holding.
    const double largest = query.eof() ? 0.0 : query.fieldAsDouble(u"Amount");
    return largest;
}

// Closes the queries when a block is done, however it ends.
class CloseOnExit {
public:
    // Holds references only; the queries must outlive the block. Passing the same query twice
    // simply closes it twice.
    CloseOnExit(MemQuery& a, MemQuery& b)
        : m_a(a)
        , m_b(b) {}
    ~CloseOnExit() {
        m_a.close();
        m_b.close();
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    MemQuery& m_a;
    MemQuery& m_b;
};

} // namespace

FundProfileBuilder::FundProfileBuilder(RankingQueries& queries, const ReferenceTables& tables)
    : m_queries(queries)
    , m_tables(tables) {}

// The title's entry date comes from the summary's FirstTime through dateFromYmd, and the bands
// come from TwoReturn1..4.
FundProfile FundProfileBuilder::build(const FundSummary& fund, const QDate& today) const {
    FundProfile profile;
    profile.title =
        profileTitle(m_tables.holderName(fund.smID), dateFromYmd(fund.firstTime), today);
    profile.operatedStocks =
        QStringLiteral("累计操作过股票") + fund.twoOptCount + QStringLiteral("只");
    profile.averageReturn = QStringLiteral("平均投资回报率：") + percentText(fund.avgRate);
    profile.totalReturn = QStringLiteral("累计投资回报率：") + percentText(fund.totalRate);
    profile.preferenceRows = preferenceRows(fund.smID);
    profile.bands = makeReturnBands(fund.returns);
    profile.recentHoldings = recentHoldings(fund.smID);
    profile.fullRecord = fullRecord(fund.smID);
    return profile;
}

std::vector<PreferenceRow> FundProfileBuilder::preferenceRows(qint32 smID) const {
    MemQuery& love = m_queries.preference;
    std::vector<std::pair<qint32, qint32>> records;
    try {
        // The closer is constructed before reopen, so the query is closed whether the loop
        // finishes or throws.
        CloseOnExit closer(love, love);
        reopen(love, smID);
        for (love.first(); !love.eof(); love.next())
            records.emplace_back(love.fieldAsInt(u"PlateID"), love.fieldAsInt(u"OptCount"));
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "preference of fund" << smID << "not read:" << error.what();
        // No preference table: the block stays empty.
        return {};
    }
    return makePreferenceRows(records, m_tables);
}

namespace {

// Texts of columns 3 to 5 of one holdings row; columns 0 to 2 are the same in both grids.
using HoldingTexts = std::function<std::array<QString, 3>(const MemQuery&)>;

// One holdings grid: amount objects and bar lengths against the fund's largest amount, the row
// number, the stock name, an empty bar cell and the grid's own three texts. A query that cannot
// be run gives the empty block.
HoldingBlock readHoldingBlock(MemQuery& rows, MemQuery& max, qint32 smID,
                              const ReferenceTables& tables, const HoldingTexts& texts,
                              const HoldingBlock& empty, QString (*caption)(int)) {
    HoldingBlock block;
    try {
        CloseOnExit closer(rows, max);
        // The largest amount is read before the rows query opens, since every row's bar length is
        // scaled to it.
        const double largest = largestAmount(max, smID);
        reopen(rows, smID);
        // recordCount is only a reservation hint; the loop below decides how many rows are kept.
        block.rows.reserve(std::size_t(rows.recordCount()));
        int r = 1;
        // r advances with each record, so the first row shown is numbered 1.
        for (rows.first(); !rows.eof(); rows.next(), ++r) {
            const double amount = rows.fieldAsDouble(u"Amount");
            const std::array<QString, 3> own = texts(rows);
            HoldingRow row;
            row.amountObject = holdingAmountObject(amount);
            row.barLength = holdingBarLength(amount, largest);
            row.texts = {QString::number(r),
                         tables.stockName(rows.fieldAsInt(u"CodeID")),
                         QString(),
                         own[0],
                         own[1],
                         own[2]};
            block.rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        qCWarning(lcUi) << "holdings of fund" << smID << "not read:" << error.what();
        // A failed read returns the caller's empty block, with the zero-count caption and no rows,
        // rather than a partial grid.
        return empty;
    }
    // The caption counts the rows actually read, so it always matches the grid.
    block.caption = caption(static_cast<int>(block.rows.size()));
    return block;
}

} // namespace

HoldingBlock FundProfileBuilder::recentHoldings(qint32 smID) const {
    return readHoldingBlock(
        m_queries.recentHoldings, m_queries.recentLargest, smID, m_tables,
        [](const MemQuery& rows) {
            return std::array<QString, 3>{directionText(rows.fieldAsInt(u"OptDirection")),
                                          percentText(rows.fieldAsInt(u"DriftGainRate")),
                                          percentText(rows.fieldAsInt(u"CompGrailRate"))};
        },
        emptyRecentHoldings(), &recentHoldingsCaption);
}

HoldingBlock FundProfileBuilder::fullRecord(qint32 smID) const {
    // The lambda captures the tables by reference; it is only called inside readHoldingBlock,
    // while this object is alive.
    const ReferenceTables& tables = m_tables;
    return readHoldingBlock(
        m_queries.fullRecord, m_queries.fullLargest, smID, m_tables,
        [&tables](const MemQuery& rows) {
            return std::array<QString, 3>{percentText(rows.fieldAsInt(u"DriftGainRate")),
                                          monthsText(rows.fieldAsInt(u"HoldTime")),
                                          sectorText(tables, rows.fieldAsInt(u"PlateID"))};
        },
        emptyFullRecord(), &fullRecordCaption);
}

HoldingBlock emptyRecentHoldings() {
    return {recentHoldingsCaption(0), {}};
}

HoldingBlock emptyFullRecord() {
    return {fullRecordCaption(0), {}};
}

} // namespace tamso
