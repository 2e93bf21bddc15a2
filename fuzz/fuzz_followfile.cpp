// Feeds arbitrary bytes to the reader of the follow list (Setting/follow.json).
#include "data/followfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto state = tamso::parseFollowFile(bytes)) {
        // What was read is written back and reads the same.
        const auto again = tamso::parseFollowFile(tamso::serializeFollowFile(*state));
        if (!again || again->funds != state->funds ||
            again->shownDataTime != state->shownDataTime || again->stocks != state->stocks ||
            again->seenReportDate != state->seenReportDate)
            __builtin_trap();
    }
    return 0;
}
