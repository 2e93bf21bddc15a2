// Feeds arbitrary bytes to the reader of the updater's version record (Setting/update.version).
#include "update/appliedversion.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Whatever it accepts, it writes back byte for byte.
    if (const auto applied = tamso::parseAppliedVersion(bytes))
        if (tamso::appliedVersionText(*applied) != bytes)
            std::abort();
    return 0;
}
