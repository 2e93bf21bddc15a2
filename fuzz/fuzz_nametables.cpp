// Feeds arbitrary bytes to the three reference tables and reads every record's text.
#include "data/nametable.h"
#include "data/referencetables.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tamso::ReferenceTables tables;
    tables.codes.setData(bytes);
    tables.sectors.setData(bytes);
    tables.holders.setData(bytes);
    const int codeCount = tables.codes.recordCount();
    if (codeCount != static_cast<int>(size) / tamso::kCodeRecordSize)
        std::abort();
    // One past the end checks the out-of-range answers too.
    for (int i = -1; i <= codeCount; ++i) {
        (void)tables.stockName(i);
        (void)tamso::codeRecordCode(tables.codeRecord(i));
        (void)tamso::codeRecordName(tables.codeRecord(i));
    }
    for (int i = -1; i <= tables.sectors.recordCount(); ++i)
        (void)tables.sectorName(i);
    for (int i = -1; i <= tables.holders.recordCount(); ++i)
        (void)tables.holderName(i);
    return 0;
}
