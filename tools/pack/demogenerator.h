#pragma once

#include "demostocks.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tamso {

struct DemoOptions {
    int funds = 300; // private-fund managers in the simulated market
    int stocks = 3000;
    int years = 4; // quarters of holder lists, four a year, up to kDemoDataTime
    quint64 seed = 1;
    QString key;       // data-file key of the three reference files
    QString rawFolder; // where the raw files go; empty: a scratch folder removed afterwards
};

inline constexpr int kDemoMaxFunds = 100000;
inline constexpr int kDemoMinStocks = 20;
inline constexpr int kDemoMaxStocks = 6000;
inline constexpr int kDemoMaxYears = 30;
// The last quarter end of the simulated market: the pools' statistics date.
inline constexpr int kDemoDataTime = 20260930;

// Simulates a market at the level of its public data, writes its raw files and runs the analysis
// engine on them, so folder gets a consistent data set: the reference files "code.dat",
// "bkname.dat" and "gdname.dat", the eight table files of the ranking and pool views and the two
// history tables. The same options give the same bytes. Throws std::invalid_argument for options
// out of range and std::runtime_error (or TableFileError) when a file cannot be written.
void writeDemoDataSet(const QString& folder, const DemoOptions& options);

// The names of the files writeDemoDataSet writes into the data folder.
QStringList demoDataFileNames();

// The stocks of the data set that options give (the rows of its stocks.csv, in order).
std::vector<DemoStock> demoStocks(const DemoOptions& options);

} // namespace tamso
