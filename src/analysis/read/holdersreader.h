#pragma once

#include "analysis/parallel/asofgate.h"
#include "analysis/read/inputreport.h"
#include "analysis/rules/rawmarket.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace tamso {

// Puts each stock's rows together and sorts them by holderRowBefore there, in place. Files give
// the rows list by list, stock after stock (in any order of the stocks): then they are only
// sorted within each stock. Otherwise they are first put in stock order, each row swapped to the
// next free place of its stock (one pass, and no second copy of hundreds of megabytes: fresh
// memory costs a page fault and a page cleared per 4 KB, dear on a virtual machine). Each stock's
// rows are then sorted on their own, a few hundred at a time, much cheaper than one sort of
// millions. The order is total (the line decides last), so the result is that of any sort.
void sortHolderRows(std::vector<HolderRow>& rows, std::size_t stockCount);

// Reads holders.csv. latestAnnouncement, when given, is raised to each good row's 公告日 as the
// rows come and settled at the latest at the end.
void readHolders(const QString& folder, RawMarket& market, const std::vector<int>& codeIndex,
                 InputReport& report, AsOfGate* latestAnnouncement);

} // namespace tamso
