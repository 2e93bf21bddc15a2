// Feeds arbitrary bytes to the reader of the updater's outcome record (Setting/update.outcome).
#include "update/outcomerecord.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Whatever it accepts, it writes back byte for byte.
    if (const auto record = tamso::parseOutcomeRecord(bytes))
        if (tamso::outcomeRecordText(*record) != bytes)
            std::abort();
    return 0;
}
