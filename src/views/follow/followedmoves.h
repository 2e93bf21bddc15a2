#pragma once

#include "grid/cellpaint.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace tamso {

class MemDatabase;
struct ReferenceTables;

// One change of a fund at one disclosed period.
struct FundMove {
    QString fund;
    qint32 codeId = 0;
    int change = 0; // 1 new, 2 added, 4 reduced, 5 left the top-10 list (3 is no move)
    // The change the direction is judged by, in this period's shares adjusted for bonus shares
    // (T_smHist.ShareChange); nullopt for data written before the table had it.
    std::optional<double> shareChange;
    double value = 0;      // value of the holding now (0 for a fund that left)
    qint32 reportDate = 0; // the period of the move
};

struct FollowedMoves {
    qint32 reportDate = 0;       // the latest period of T_smHist; 0 when it is empty
    std::vector<qint32> periods; // the periods read, newest first
    // Period by period, newest first. In a period: the moves of the followed funds, fund by fund
    // in the order of names, then what any fund did in the followed stocks, stock by stock (a
    // move already listed for its fund is not listed again); each group new, added, reduced,
    // left, then by value.
    std::vector<FundMove> moves;
    QStringList missingFunds;  // followed names the holder table no longer has
    QStringList missingStocks; // followed codes the code table no longer has
};

// The report periods the moves are read for: those after seenReportDate, newest first; the latest
// alone when none is newer or no period was seen yet (a first start does not list the history).
std::vector<qint32> periodsToList(std::vector<qint32> periods, qint32 seenReportDate);

// The moves of the named funds and of the stocks by code (as followed: "600519") at the periods
// periodsToList gives. Unknown names and codes are not read and are listed as missing. Throws
// std::runtime_error when T_smHist is not loaded.
FollowedMoves readFollowedMoves(MemDatabase& db, const ReferenceTables& tables,
                                const QStringList& names, const QStringList& stockCodes = {},
                                qint32 seenReportDate = 0);

// The data date (T_smPHB.DataTime) of the loaded data; 0 when there is none.
qint32 loadedDataTime(MemDatabase& db);

// Whether the client should show the moves at start: the data date differs from the one last
// shown, the latest period is newer than the one the user saw (when one was seen), and a followed
// fund or stock moved.
bool shouldShowMovesAtStart(qint32 dataTime, qint32 shownDataTime, const FollowedMoves& moves,
                            qint32 seenReportDate = 0);

// "关注私募动向（2012年1季度）"
QString followedMovesTitle(qint32 reportDate);
// The periods of moves: "2012年1季度", over several "2011年3季度至2012年1季度".
QString followedPeriodsText(const FollowedMoves& moves);
// followedMovesTitle over the periods of moves.
QString followedMovesTitle(const FollowedMoves& moves);

// How a missing followed fund or stock is listed under 已不在数据中.
QString missingFundText(const QString& name);
QString missingStockText(const QString& code);

inline constexpr const char16_t* kFollowedMovesHeader =
    u"序号,报告期,私募名称,动向,股票代码,股票名称,复权持股变动(万股),持股市值";
// The note under the title: what the bonus-adjusted change is.
inline constexpr const char16_t* kShareChangeNote =
    u"复权持股变动：与上一个披露期相比的股数变动，按送转股折算为本期股本；"
    u"送转后股数虽然增多，减仓仍为负数。";
inline constexpr int kFollowedMovesColumns = 8;
// Cells of columns 2..7 of a move (column 1 is its period).
std::array<QString, 6> followedMoveCells(const FundMove& move, const ReferenceTables& tables);
// Colour rule of the moves list: names yellow, codes cyan, 新进/加仓 red, 减仓/退出前十大 cyan.
CellStyle followedMoveCellStyle(const CellPaintInput& input);

} // namespace tamso
