#pragma once

#include "demostocks.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tamso {

struct DemoOptions {
    int funds = 300;
    int stocks = 3000;
    quint64 seed = 1;
    QString key; // data-file key of the three reference files
};

inline constexpr int kDemoMaxFunds = 100000;
inline constexpr int kDemoMinStocks = 20;
inline constexpr int kDemoMaxStocks = 6000;
// The quarter end the demo data describe.
inline constexpr int kDemoDataTime = 20260930;

// Writes a complete, consistent demo data set into folder: the reference files "code.dat",
// "bkname.dat" and "gdname.dat" and the eight table files of the ranking and pool views. The same
// options give the same bytes. Throws std::invalid_argument for options out of range and
// std::runtime_error (or TableFileError) when a file cannot be written.
void writeDemoDataSet(const QString& folder, const DemoOptions& options);

// The names of the files writeDemoDataSet writes, in the order it writes them.
QStringList demoDataFileNames();

// The stocks of the data set that options give (the records of its "code.dat", in order).
std::vector<DemoStock> demoStocks(const DemoOptions& options);

} // namespace tamso
