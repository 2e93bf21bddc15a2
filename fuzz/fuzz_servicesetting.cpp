// Feeds arbitrary bytes to the reader of the kept service address (Setting/service.url).
#include "platform/servicesetting.h"

#include "platform/serviceaddress.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Whatever it accepts is a base address the client can use, and reads back the same.
    if (const auto address = tamso::parseServiceSetting(bytes)) {
        if (!tamso::parseServiceBase(*address))
            std::abort();
        if (tamso::parseServiceSetting(address->toUtf8() + '\n') != address)
            std::abort();
    }
    return 0;
}
