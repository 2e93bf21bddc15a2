// Feeds arbitrary text to the XML reader: it must return an object for any input, never crash.
#include "data/xmltojson.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Network replies reach the reader as UTF-8, so the bytes are read the same way.
    const QString xml =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto json = tamso::xmlToJson(xml);
    if (!json.is_object())
        std::abort();
    (void)json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
