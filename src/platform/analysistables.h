#pragma once

#include "platform/tablefile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <span>
#include <vector>

namespace tamso {

// The shape of the eight analysis tables the ranking and pool views read: the file each comes in,
// the table it holds, its columns and the column its lookups go by. Everything that writes such
// tables (the demo data, test fixtures, benchmarks) builds them from here.

struct AnalysisColumn {
    const char* name;
    ColumnType type;
};

struct AnalysisTable {
    const char* fileName; // in the data folder
    const char* tableName;
    std::span<const AnalysisColumn> columns;
    const char* lookupColumn;                 // indexed in the files we write; nullptr when none
    const char* secondLookupColumn = nullptr; // a second indexed column
};

namespace analysis_columns {

using enum ColumnType;

inline constexpr AnalysisColumn kFundRank[] = {
    {"smID", Integer},       {"smName", Text},           {"DataTime", Integer},
    {"FirstTime", Integer},  {"DriftGainRate", Integer}, {"AvgRate", Integer},
    {"TotalRate", Integer},  {"YearRate", Integer},      {"GainRate", Integer},
    {"CurSum", Real},        {"TwoOptCount", Text},      {"TwoGainCount", Text},
    {"LongTime", Integer},   {"AvgTime", Integer},       {"TwoReturn1", Integer},
    {"TwoReturn2", Integer}, {"TwoReturn3", Integer},    {"TwoReturn4", Integer}};
inline constexpr AnalysisColumn kSectorPreference[] = {
    {"smID", Integer}, {"PlateID", Integer}, {"OptCount", Integer}};
inline constexpr AnalysisColumn kRecentHoldings[] = {
    {"smID", Integer},         {"CodeID", Integer},        {"Amount", Real},
    {"OptDirection", Integer}, {"DriftGainRate", Integer}, {"CompGrailRate", Integer}};
inline constexpr AnalysisColumn kOperationRecord[] = {
    {"smID", Integer},          {"CodeID", Integer},   {"Amount", Real},
    {"DriftGainRate", Integer}, {"HoldTime", Integer}, {"PlateID", Integer}};
inline constexpr AnalysisColumn kStockPool[] = {{"CodeID", Integer},
                                                {"smRate", Integer},
                                                {"smCount", Text},
                                                {"CurSum", Real},
                                                {"DataTime", Integer}};
inline constexpr AnalysisColumn kHoldingHistory[] = {
    {"smID", Integer}, {"CodeID", Integer}, {"ReportDate", Integer}, {"Shares", Real},
    {"Value", Real},   {"Change", Integer}, {"ShareChange", Real}};
inline constexpr AnalysisColumn kHoldingPeriod[] = {
    {"smID", Integer}, {"ReportDate", Integer}, {"CurSum", Real}, {"StockCount", Integer}};

inline constexpr AnalysisColumn kFollowValue[] = {
    {"smID", Integer}, {"Date", Integer}, {"Value", Real}, {"IndexValue", Real}};
inline constexpr AnalysisColumn kFollowSummary[] = {
    {"smID", Integer},        {"StartDate", Integer}, {"TotalRate", Integer}, {"YearRate", Integer},
    {"MaxDrawdown", Integer}, {"IndexRate", Integer}, {"Trades", Integer}};

} // namespace analysis_columns

// The ranking view's four tables.
inline constexpr AnalysisTable kFundRankTable{"smphb.mem", "T_smPHB", analysis_columns::kFundRank,
                                              nullptr};
inline constexpr AnalysisTable kSectorPreferenceTable{"smlove.mem", "T_smLove",
                                                      analysis_columns::kSectorPreference, "smID"};
inline constexpr AnalysisTable kRecentHoldingsTable{"smnear.mem", "T_smNear",
                                                    analysis_columns::kRecentHoldings, "smID"};
inline constexpr AnalysisTable kOperationRecordTable{"small.mem", "T_smAll",
                                                     analysis_columns::kOperationRecord, "smID"};

// The pool view's four tables: most held, added to, newly entered, potential picks.
inline constexpr AnalysisTable kHeldPoolTable{"smcg.mem", "T_smCG", analysis_columns::kStockPool,
                                              nullptr};
inline constexpr AnalysisTable kAddedPoolTable{"smjc.mem", "T_smJC", analysis_columns::kStockPool,
                                               nullptr};
inline constexpr AnalysisTable kEnteredPoolTable{"smrc.mem", "T_smRC", analysis_columns::kStockPool,
                                                 nullptr};
inline constexpr AnalysisTable kPotentialPoolTable{"smxg.mem", "T_smXG",
                                                   analysis_columns::kStockPool, nullptr};

// Each manager's disclosed holdings period by period, and its per-period totals (Change: 1 new,
// 2 added, 3 unchanged, 4 reduced, 5 left the list; ShareChange: the bonus-adjusted change in
// that period's shares, which the direction is judged by).
inline constexpr AnalysisTable kHoldingHistoryTable{
    "smhist.mem", "T_smHist", analysis_columns::kHoldingHistory, "smID", "CodeID"};
inline constexpr AnalysisTable kHoldingPeriodTable{"smperiod.mem", "T_smPeriod",
                                                   analysis_columns::kHoldingPeriod, "smID"};

inline constexpr std::array<AnalysisTable, 4> kRankingTables = {
    kFundRankTable, kSectorPreferenceTable, kRecentHoldingsTable, kOperationRecordTable};
inline constexpr std::array<AnalysisTable, 4> kPoolTables = {
    kHeldPoolTable, kAddedPoolTable, kEnteredPoolTable, kPotentialPoolTable};
inline constexpr std::array<AnalysisTable, 8> kAnalysisTables = {
    kFundRankTable, kSectorPreferenceTable, kRecentHoldingsTable, kOperationRecordTable,
    kHeldPoolTable, kAddedPoolTable,        kEnteredPoolTable,    kPotentialPoolTable};
// Tables of the holding history, for the views that chart it.
inline constexpr std::array<AnalysisTable, 2> kHistoryTables = {kHoldingHistoryTable,
                                                                kHoldingPeriodTable};

// What following each manager's disclosed holdings would have earned: its value and the index's
// at the start, month ends and the as-of date, and its summary.
inline constexpr AnalysisTable kFollowValueTable{"smfollow.mem", "T_smFollow",
                                                 analysis_columns::kFollowValue, "smID"};
inline constexpr AnalysisTable kFollowSummaryTable{"smfollowsum.mem", "T_smFollowSum",
                                                   analysis_columns::kFollowSummary, "smID"};
inline constexpr std::array<AnalysisTable, 2> kFollowTables = {kFollowValueTable,
                                                               kFollowSummaryTable};

QString tableName(const AnalysisTable& table);
// The path of the table's file in folder.
QString tableFilePath(const QString& folder, const AnalysisTable& table);
std::vector<TableColumn> tableColumns(const AnalysisTable& table);
// The CREATE TABLE statement of the table, as the table-file writer makes it.
QByteArray createTableSql(const AnalysisTable& table);
// A writer of the table's file in folder, with its lookup columns indexed. Rows that will come
// in the order of the first lookup column can have its index kept up as they are added.
TableFileWriter openTableFileWriter(
    const QString& folder, const AnalysisTable& table,
    TableFileWriter::IndexBuild lookupIndex = TableFileWriter::IndexBuild::AfterRows);

} // namespace tamso
