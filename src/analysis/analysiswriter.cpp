/*
 * Turns an AnalysisResult into the files of a data folder through a DataFolderReplacement.
 * writeAnalysis stages every name that analysisFileNames returns. It then writes the three packed
 * reference files and every table into the staging folder, and commits only after all of those
 * writes have returned, so a throw anywhere moves nothing into place. Each table goes through one
 * TableFileWriter that is opened, filled row by row in the result's order, and finished. The
 * holding history is written on a worker thread while the other tables are written on the calling
 * one.
 */
#include "analysis/analysiswriter.h"

#include "analysis/workerthread.h"

#include "data/atomicfile.h"
#include "data/datafile.h"
#include "data/referencetables.h"
#include "platform/analysistables.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace tamso {

namespace {

// These tables' rows come ordered by fund, the column their lookups go by: its index is kept up as
// they are added, far cheaper than sorting them again at the end.
constexpr auto kRowsByFund = TableFileWriter::IndexBuild::WithRows;

// Opened with the default index build rather than kRowsByFund, unlike the per-fund tables below.
void writeRanking(const QString& folder, const AnalysisResult& result) {
    TableFileWriter table = openTableFileWriter(folder, kFundRankTable);
    for (const FundRankRow& r : result.ranking) {
        // twoOptCount and twoGainCount are written as text through QString::number, while the
        // other integer fields go in as qint64. The values are listed in a fixed order, so
        // changing a column means editing this list.
        table.addRow({qint64(r.smID), r.smName, qint64(r.dataTime), qint64(r.firstTime),
                      qint64(r.driftGainRate), qint64(r.avgRate), qint64(r.totalRate),
                      qint64(r.yearRate), qint64(r.gainRate), r.curSum,
                      QString::number(r.twoOptCount), QString::number(r.twoGainCount),
                      qint64(r.longTime), qint64(r.avgTime), qint64(r.twoReturn[0]),
                      qint64(r.twoReturn[1]), qint64(r.twoReturn[2]), qint64(r.twoReturn[3])});
    }
    table.finish();
}

void writeHistory(const QString& folder, const AnalysisResult& result) {
    // One seven-value vector is reassigned for every row; assigning a braced list of the same
    // length reuses its storage instead of allocating per row.
    std::vector<TableValue> row(7);
    TableFileWriter history = openTableFileWriter(folder, kHoldingHistoryTable, kRowsByFund);
    for (const HoldingHistoryRow& r : result.history) {
        // The change is written as its enum number, from 1 for New to 5 for Left, so
        // HoldingChange::Reduced becomes 4.
        row = {qint64(r.smID), qint64(r.codeID), qint64(r.reportDate),
               r.shares,       r.value,          qint64(static_cast<int>(r.change)),
               r.shareChange};
        history.addRow(row);
    }
    history.finish();
}

// Writes the backtest's dated values and then its summaries, both as per-fund tables; the two
// writers are used one after the other, never open together.
void writeFollowTables(const QString& folder, const FollowTables& follow) {
    std::vector<TableValue> row(4);
    TableFileWriter values = openTableFileWriter(folder, kFollowValueTable, kRowsByFund);
    for (const FollowValueRow& r : follow.values) {
        row = {qint64(r.smID), qint64(r.date), r.value, r.indexValue};
        values.addRow(row);
    }
    values.finish();
    TableFileWriter summaries = openTableFileWriter(folder, kFollowSummaryTable, kRowsByFund);
    for (const FollowSummaryRow& r : follow.summaries)
        summaries.addRow({qint64(r.smID), qint64(r.startDate), qint64(r.totalRate),
                          qint64(r.yearRate), qint64(r.maxDrawdown), qint64(r.indexRate),
                          qint64(r.trades)});
    summaries.finish();
}

// Writes every other table on this thread, in a fixed order, while writeHistory runs alongside it.
void writeTables(const QString& folder, const AnalysisResult& result) {
    // The history, the biggest table by far, is built beside the others.
    WorkerThread history([&] { writeHistory(folder, result); });
    writeRanking(folder, result);
    TableFileWriter love = openTableFileWriter(folder, kSectorPreferenceTable, kRowsByFund);
    for (const SectorPreferenceRow& r : result.preferences)
        love.addRow({qint64(r.smID), qint64(r.plateID), qint64(r.optCount)});
    love.finish();

    // One row vector, reused: these tables can hold millions of rows.
    std::vector<TableValue> row(6);
    TableFileWriter recent = openTableFileWriter(folder, kRecentHoldingsTable, kRowsByFund);
    for (const RecentHoldingRow& r : result.recentHoldings) {
        row = {qint64(r.smID),         qint64(r.codeID),        r.amount,
               qint64(r.optDirection), qint64(r.driftGainRate), qint64(r.compGrailRate)};
        recent.addRow(row);
    }
    recent.finish();
    TableFileWriter all = openTableFileWriter(folder, kOperationRecordTable, kRowsByFund);
    for (const OperationRecordRow& r : result.records) {
        row = {qint64(r.smID),          qint64(r.codeID),   r.amount,
               qint64(r.driftGainRate), qint64(r.holdTime), qint64(r.plateID)};
        all.addRow(row);
    }
    all.finish();
    // Each pool table is taken from kPoolTables at the same index as result.pools, so both must
    // list the pools in the same order. Pool rows carry no smID, so these tables use the default
    // index build.
    for (int pool = 0; pool < kPoolCount; ++pool) {
        TableFileWriter table =
            openTableFileWriter(folder, kPoolTables[static_cast<std::size_t>(pool)]);
        for (const PoolRow& r : result.pools[static_cast<std::size_t>(pool)])
            table.addRow({qint64(r.codeID), qint64(r.smRate), QString::number(r.smCount), r.curSum,
                          qint64(r.dataTime)});
        table.finish();
    }
    TableFileWriter periods = openTableFileWriter(folder, kHoldingPeriodTable, kRowsByFund);
    for (const HoldingPeriodRow& r : result.periods)
        periods.addRow({qint64(r.smID), qint64(r.reportDate), r.curSum, qint64(r.stockCount)});
    periods.finish();
    writeFollowTables(folder, result.follow);
    // Joins before returning, since the history thread reads result and folder by reference and
    // writes into folder until then.
    history.join();
}

// Each packed reference file is written straight to its name in the staging folder, with the same
// key and flag for all three; the commit later moves them together with the tables.
void writeReferenceFiles(const QString& folder, const AnalysisResult& result, QStringView key) {
    const QDir dir(folder);
    writeFileAtomically(dir.filePath(codeFileName()), packDataFile(result.codeRecords, key, true));
    writeFileAtomically(dir.filePath(sectorFileName()),
                        packDataFile(result.sectorRecords, key, true));
    writeFileAtomically(dir.filePath(holderFileName()),
                        packDataFile(result.holderRecords, key, true));
}

} // namespace

// Lists the reference file names first, then the file names of kAnalysisTables, kHistoryTables and
// kFollowTables in their array order; writeAnalysis stages exactly this list.
QStringList analysisFileNames() {
    QStringList names{codeFileName(), sectorFileName(), holderFileName()};
    for (const AnalysisTable& table : kAnalysisTables)
        names << QString::fromLatin1(table.fileName);
    for (const AnalysisTable& table : kHistoryTables)
        names << QString::fromLatin1(table.fileName);
    for (const AnalysisTable& table : kFollowTables)
        names << QString::fromLatin1(table.fileName);
    return names;
}

void writeAnalysis(DataFolderReplacement& output, const AnalysisResult& result, QStringView key) {
    const QStringList names = analysisFileNames();
    // Every name is staged so that the commit flushes and moves it, even though the writers below
    // open files by name inside the folder rather than through the returned paths; the loop keeps
    // the folder of the last one.
    QString staging;
    for (const QString& name : names)
        staging = QFileInfo(output.stage(name)).absolutePath(); // one folder for all of them
    // Reference files first, then tables; commit runs only when both have returned, so a throw
    // from either skips it and the staged files stay out of the data folder.
    writeReferenceFiles(staging, result, key);
    writeTables(staging, result);
    output.commit();
}

void writeAnalysis(const QString& dataFolder, const AnalysisResult& result, QStringView key) {
    // output lives only for this call, so its destructor releases the lock and removes the staging
    // folder whether writing succeeds or throws.
    DataFolderReplacement output(dataFolder);
    writeAnalysis(output, result, key);
}

} // namespace tamso
