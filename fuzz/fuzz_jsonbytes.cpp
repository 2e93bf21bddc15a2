// Feeds arbitrary bytes to the JSON reader the data files use.
#include "data/jsonfile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto json = tamso::parseJsonBytes(bytes);
    (void)json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
