/*
 * Builds the fixed-size reference records for stock codes, sectors and holders, and maps each
 * stock to a sector number. Sectors are numbered by their place in the sorted, de-duplicated list
 * of GBK sector names, so plateIds and sectorRecords must be given the same list to agree.
 */
#include "analysis/rules/referencerecords.h"

#include "data/referencetables.h"

#include <algorithm>
#include <cstdio>

namespace tamso {

QByteArray codeRecords(const std::vector<RawStock>& stocks) {
    QByteArray records;
    records.reserve(static_cast<qsizetype>(stocks.size()) * kCodeRecordSize);
    // Seven bytes leave room for snprintf's terminator, and only the six digits go into the
    // record, so code 1 is written as 000001.
    char code[7];
    for (const RawStock& stock : stocks) {
        std::snprintf(code, sizeof code, "%06d", stock.code);
        records += makeCodeRecordFromGbk(QByteArrayView(code, 6), stock.gbkName);
    }
    return records;
}

std::vector<QByteArray> sortedSectors(const std::vector<RawStock>& stocks) {
    std::vector<QByteArray> sectors;
    for (const RawStock& stock : stocks) {
        // Stocks without a sector add nothing, so no empty name gets a number.
        if (!stock.gbkSector.isEmpty())
            sectors.push_back(stock.gbkSector);
    }
    std::sort(sectors.begin(), sectors.end());
    // unique drops only adjacent repeats, so it must run after the sort.
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    return sectors;
}

QByteArray sectorRecords(const std::vector<QByteArray>& sectors) {
    QByteArray records;
    for (const QByteArray& sector : sectors)
        records += makeNameRecordFromGbk(sector, kSectorRecordSize);
    return records;
}

std::vector<int> plateIds(const std::vector<RawStock>& stocks,
                          const std::vector<QByteArray>& sectors) {
    std::vector<int> plates;
    plates.reserve(stocks.size());
    for (const RawStock& stock : stocks) {
        // A stock's place in the sorted list is its plate; a stock with no sector gets -1.
        const auto found = std::lower_bound(sectors.begin(), sectors.end(), stock.gbkSector);
        plates.push_back(stock.gbkSector.isEmpty() ? -1
                                                   : static_cast<int>(found - sectors.begin()));
    }
    return plates;
}

QByteArray holderRecords(const std::vector<QByteArray>& managerNamesGbk) {
    QByteArray records;
    // Records follow the order of the names given, which run passes in smID order.
    for (const QByteArray& name : managerNamesGbk)
        records += makeNameRecordFromGbk(name, kHolderRecordSize);
    return records;
}

} // namespace tamso
