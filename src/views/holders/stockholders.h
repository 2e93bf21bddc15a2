#pragma once

#include "grid/cellpaint.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tamso {

class MemDatabase;
struct ReferenceTables;

// Change of a fund's position in a stock at one disclosed period (T_smHist.Change).
enum class HoldingChange { New = 1, Added = 2, Unchanged = 3, Reduced = 4, Left = 5 };

// 新进 / 加仓 / 不变 / 减仓 / 退出前十大; empty for an unknown code.
QString holdingChangeText(int change);

// One private fund in a stock's latest disclosed holder list.
struct StockHolder {
    qint32 smID = 0;
    QString name;
    double shares = 0; // shares at the period
    double value = 0;  // Shares x the period's close
    int change = 0;    // HoldingChange 1..4
    bool hasGain = false;
    qint32 driftGainRate = 0; // T_smNear, hundredths of a percent
    qint32 holdMonths = -1;   // T_smAll.HoldTime; -1 when unknown
};

// The private funds' totals at one of the stock's disclosed periods.
struct StockHolderPeriod {
    qint32 reportDate = 0;
    double totalValue = 0;
    int fundCount = 0;
};

struct StockHolders {
    qint32 reportDate = 0;            // the stock's latest disclosed period; 0 when it has none
    qint32 dataReportDate = 0;        // the latest period of the whole data (T_smHist)
    std::vector<StockHolder> holders; // by value, largest first
    std::vector<StockHolderPeriod> history; // oldest period first
};

// The tables the holders panel reads.
QStringList stockHolderTables();

// The holders of stock codeId at its latest period in T_smHist (rows with Change 1..4; funds
// that left the list are not holders), with their gain from T_smNear and holding time from
// T_smAll when those tables are loaded, and the per-period totals of Change 1..4 rows.
// Throws std::runtime_error (the database's message) when T_smHist is not loaded.
StockHolders readStockHolders(MemDatabase& db, const ReferenceTables& tables, qint32 codeId);

// What the panel says above the list: "持有该股票的私募：3家", or with no holder
// "截至2025年4季度，没有私募基金持有该股票" (the data's latest period, since the stock's own last
// list with a private fund may lie years back).
QString stockHoldersStateText(const StockHolders& holders);

// Header of the holders list: a running number (as every list of the client has) and the six
// cells of a holder row.
inline constexpr const char16_t* kStockHolderHeader =
    u"序号,私募名称,持股数(万股),持股市值,变动,浮动盈亏,持股时间";
inline constexpr int kStockHolderColumns = 7;
// The six cells of a holder row: 私募名称, 持股数(万股), 持股市值, 变动, 浮动盈亏, 持股时间.
std::array<QString, 6> stockHolderCells(const StockHolder& holder);

// Colour rule of the holders grid: names yellow, 新进/加仓 and positive gains in the rise
// colour, 减仓 and negative gains in the fall colour, the rest plain.
CellStyle stockHolderCellStyle(const CellPaintInput& input);

} // namespace tamso
