#pragma once

#include "analysis/inputreport.h"
#include "analysis/rules/followbacktest.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace tamso {

// The rows of the tables the engine makes, in the order they are written (by smID, then CodeID,
// then date), and the contents of the three reference files before packing.

struct FundRankRow {
    int smID = 0;
    QString smName;
    int dataTime = 0;
    int firstTime = 0;
    int driftGainRate = 0;
    int avgRate = 0;
    int totalRate = 0;
    int yearRate = 0;
    int gainRate = 0;
    double curSum = 0;
    int twoOptCount = 0;
    int twoGainCount = 0;
    int longTime = 0;
    int avgTime = 0;
    std::array<int, 4> twoReturn{};
};

struct SectorPreferenceRow {
    int smID = 0;
    int plateID = -1;
    int optCount = 0;
};

struct RecentHoldingRow {
    int smID = 0;
    int codeID = 0;
    double amount = 0;
    int optDirection = 0;
    int driftGainRate = 0;
    int compGrailRate = 0;
};

struct OperationRecordRow {
    int smID = 0;
    int codeID = 0;
    double amount = 0;
    int driftGainRate = 0;
    int holdTime = 0;
    int plateID = -1;
};

struct PoolRow {
    int codeID = 0;
    int smRate = 0;
    int smCount = 0;
    double curSum = 0;
    int dataTime = 0;
};

// How a manager's holding of a stock moved at a disclosed period.
enum class HoldingChange { New = 1, Added = 2, Unchanged = 3, Reduced = 4, Left = 5 };

struct HoldingHistoryRow {
    int smID = 0;
    int codeID = 0;
    int reportDate = 0;
    HoldingChange change = HoldingChange::Unchanged; // here, not by the doubles: no padding
    double shares = 0;
    double value = 0;
    // The change the direction is judged by, in this period's shares: the units bought (+) or
    // sold (-) times this period's share factor; 0 when unchanged. Unlike the difference of the
    // shares it is never positive at a sale, whatever bonus shares came in between.
    double shareChange = 0;
};

struct HoldingPeriodRow {
    int smID = 0;
    int reportDate = 0;
    double curSum = 0;
    int stockCount = 0;
};

// The pools, in the order of the pool tables: held, added to, newly entered, potential.
inline constexpr int kPoolCount = 4;

// The per-fund tables (preferences, recent holdings, records, history, periods) are ordered by
// smID, then by their other keys.
struct AnalysisResult {
    int asOf = 0;
    std::vector<FundRankRow> ranking;
    std::vector<SectorPreferenceRow> preferences;
    std::vector<RecentHoldingRow> recentHoldings;
    std::vector<OperationRecordRow> records;
    std::array<std::vector<PoolRow>, kPoolCount> pools;
    std::vector<HoldingHistoryRow> history;
    std::vector<HoldingPeriodRow> periods;
    FollowTables follow; // the copy-portfolio backtest of each manager
    // Unpacked reference files: 16-byte code records, 50-byte sector and 100-byte holder records.
    QByteArray codeRecords;
    QByteArray sectorRecords;
    QByteArray holderRecords;
};

} // namespace tamso
