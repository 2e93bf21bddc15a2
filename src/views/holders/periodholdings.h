#pragma once

#include "grid/cellpaint.h"

#include <QString>

#include <array>
#include <vector>

namespace tamso {

class MemDatabase;
struct ReferenceTables;

// One row of T_smHist at a chosen report period, with its change against the quarter before.
struct PeriodHolding {
    qint32 smID = 0;
    qint32 codeId = 0;
    double shares = 0; // at the period (0 for a fund that left the top-10 list)
    double value = 0;  // at the period's close
    int change = 0;    // HoldingChange 1..5
    // Shares now minus the shares of the quarter before counted in this period's shares: the
    // table's ShareChange; in data written before it had that column, the shares before scaled
    // by the stock's bonus ratio of the period (bonusRatio).
    double shareChange = 0;
};

// For data without ShareChange: a stock's bonus ratio between the period and the one before, the
// ratio of shares of the funds whose position the period records as unchanged (their shares
// moved by bonus shares and splits alone), rounded to hundredths; 1 when no such fund gives one.
// The pairs hold the unchanged positions' shares now and before.
double bonusRatio(const std::vector<std::pair<double, double>>& unchangedNowAndBefore);

// Fund smID's list at reportDate (new, added, unchanged, reduced and left), by value, largest
// first. Throws std::runtime_error when T_smHist is not loaded.
std::vector<PeriodHolding> readFundPeriodHoldings(MemDatabase& db, qint32 smID, qint32 reportDate);
// The funds in stock codeId's list at reportDate, the same way.
std::vector<PeriodHolding> readStockPeriodHolders(MemDatabase& db, qint32 codeId,
                                                  qint32 reportDate);

// A fund's quarter: running number, the stock and the position.
inline constexpr const char16_t* kFundPeriodHeader =
    u"序号,股票代码,股票名称,持股数(万股),期末市值,持股变动(万股),变动";
// A stock's quarter: running number, the fund and its position.
inline constexpr const char16_t* kStockPeriodHeader =
    u"序号,私募名称,持股数(万股),期末市值,持股变动(万股),变动";
inline constexpr int kFundPeriodColumns = 7;
inline constexpr int kStockPeriodColumns = 6;

// The cells after the running number.
std::array<QString, 6> fundPeriodCells(const PeriodHolding& row, const ReferenceTables& tables);
std::array<QString, 5> stockPeriodCells(const PeriodHolding& row, const ReferenceTables& tables);

// Colours: codes cyan, names yellow, 新进/加仓 and a rise in shares red, 减仓/退出前十大 and a
// fall cyan.
CellStyle periodHoldingCellStyle(const CellPaintInput& input);

} // namespace tamso
