#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamso::service {

// A request line and header block as the service takes it. Header names keep the client's case;
// header() looks them up without regard to it.
struct RequestHead {
    std::string method;
    std::string target;  // as sent
    std::string path;    // the target without its query, percent-decoded
    std::string version; // "HTTP/1.1" or "HTTP/1.0"
    std::vector<std::pair<std::string, std::string>> headers;
    bool keepAlive = false;     // what the client asked for (HTTP/1.1 unless "close", ...)
    bool announcesBody = false; // Content-Length above 0, or Transfer-Encoding

    std::optional<std::string_view> header(std::string_view name) const;
};

// The head, or the status to refuse it with (400; 414 for a request line beyond 8 KiB).
struct RequestHeadReading {
    std::optional<RequestHead> head;
    int refusal = 0;
};

inline constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;

// Reads the bytes of a request up to and including the empty line that ends its header block.
// Stricter than the HTTP parser beneath it, the way nginx is, because a front end and the service
// must never disagree on where a request ends: a header folded over lines (obs-fold), white space
// between a header name and its colon, more than one Content-Length, or Content-Length beside
// Transfer-Encoding are refused, as are versions other than HTTP/1.0 and 1.1.
RequestHeadReading readRequestHead(std::string_view bytes);

// The path with every valid %XX decoded; other bytes, invalid escapes included, stay as they are.
std::string percentDecoded(std::string_view path);

} // namespace tamso::service
