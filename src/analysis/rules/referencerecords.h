#pragma once

#include "analysis/rules/rawmarket.h"

#include <QByteArray>

#include <vector>

namespace tamso {

// Formula 12: the records of the three reference files, before packing.

// code.dat: a record of every stock, in the order of stocks (by code: CodeID = record number).
QByteArray codeRecords(const std::vector<RawStock>& stocks);

// The sectors of bkname.dat: every non-empty 行业 once, ordered by GBK bytes.
std::vector<QByteArray> sortedSectors(const std::vector<RawStock>& stocks);
QByteArray sectorRecords(const std::vector<QByteArray>& sectors);

// Formula 7's PlateID of each stock: its sector's number in sectors (sortedSectors); -1 without
// one.
std::vector<int> plateIds(const std::vector<RawStock>& stocks,
                          const std::vector<QByteArray>& sectors);

// gdname.dat: the GBK names of the managers, in smID order.
QByteArray holderRecords(const std::vector<QByteArray>& managerNamesGbk);

} // namespace tamso
