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

// One change of a followed fund at the latest disclosed period.
struct FundMove {
    QString fund;
    qint32 codeId = 0;
    int change = 0; // 1 new, 2 added, 4 reduced, 5 left the top-10 list (3 is no move)
    // The change the direction is judged by, in this period's shares adjusted for bonus shares
    // (T_smHist.ShareChange); nullopt for data written before the table had it.
    std::optional<double> shareChange;
    double value = 0; // value of the holding now (0 for a fund that left)
};

struct FollowedMoves {
    qint32 reportDate = 0; // the latest period of T_smHist; 0 when it is empty
    std::vector<FundMove> moves;
};

// The moves of the named funds at the latest period of T_smHist, fund by fund in the order of
// names, then new, added, reduced, left, then by value. Names unknown to the holder table are
// skipped. Throws std::runtime_error when T_smHist is not loaded.
FollowedMoves readFollowedMoves(MemDatabase& db, const ReferenceTables& tables,
                                const QStringList& names);

// The data date (T_smPHB.DataTime) of the loaded data; 0 when there is none.
qint32 loadedDataTime(MemDatabase& db);

// Whether the client should show the moves at start: funds are followed, the data date differs
// from the one last shown, and a followed fund moved at the latest period.
bool shouldShowMovesAtStart(qint32 dataTime, qint32 shownDataTime, const FollowedMoves& moves);

// "关注私募动向（2012年1季度）"
QString followedMovesTitle(qint32 reportDate);

inline constexpr const char16_t* kFollowedMovesHeader =
    u"序号,私募名称,动向,股票代码,股票名称,复权持股变动(万股),持股市值";
// The note under the title: what the bonus-adjusted change is.
inline constexpr const char16_t* kShareChangeNote =
    u"复权持股变动：与上一个披露期相比的股数变动，按送转股折算为本期股本；"
    u"送转后股数虽然增多，减仓仍为负数。";
inline constexpr int kFollowedMovesColumns = 7;
// Cells of columns 1..6 of a move.
std::array<QString, 6> followedMoveCells(const FundMove& move, const ReferenceTables& tables);
// Colour rule of the moves list: names yellow, codes cyan, 新进/加仓 red, 减仓/退出前十大 cyan.
CellStyle followedMoveCellStyle(const CellPaintInput& input);

} // namespace tamso
