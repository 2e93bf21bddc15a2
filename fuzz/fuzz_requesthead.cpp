// Feeds arbitrary bytes to the service's reader of a request head, as a client could send them.
#include "requesthead.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tamso::service::RequestHeadReading reading = tamso::service::readRequestHead(bytes);
    // Either a head or a refusal, never both or neither.
    if (reading.head.has_value() == (reading.refusal != 0))
        std::abort();
    if (!reading.head)
        return 0;
    // Nothing it accepts is ambiguous about where the request ends: at most one Content-Length,
    // never together with Transfer-Encoding.
    int lengths = 0;
    bool transferEncoding = false;
    for (const auto& [name, value] : reading.head->headers) {
        const std::string lower = lowerCase(name);
        lengths += lower == "content-length" ? 1 : 0;
        transferEncoding = transferEncoding || lower == "transfer-encoding";
    }
    if (lengths > 1 || (lengths == 1 && transferEncoding))
        std::abort();
    if (reading.head->version != "HTTP/1.0" && reading.head->version != "HTTP/1.1")
        std::abort();
    return 0;
}
