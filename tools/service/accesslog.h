#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tamso::service {

// What the request log records of one answered request.
struct AccessRecord {
    std::string_view remoteAddress; // empty when the request was too malformed to know it
    std::string_view method;        // empty when the request line could not be read
    std::string_view target;
    std::string_view version;
    int status = 0;
    std::optional<std::size_t> bodyBytes; // nothing when no body was sent (HEAD, 304)
    std::time_t time = 0;
};

// One line of the Common Log Format, newline included:
// 127.0.0.1 - - [10/Oct/2000:13:55:36 +0000] "GET /healthz HTTP/1.1" 200 3
// Bytes of the request line that could forge log lines or fields (controls, quotes, backslashes,
// non-ASCII) are written as \xHH.
std::string formatAccessLogLine(const AccessRecord& record);

// Bytes that could forge log lines or fields (controls, quotes, backslashes, non-ASCII) written
// as \xHH; the one escaping of everything from a client that reaches a log.
void appendEscapedLogText(std::string& out, std::string_view text);
std::string escapeLogText(std::string_view text);

// Writes a line to standard error in one call, so lines of concurrent requests do not mix: through
// the active log queue while the service runs (never waiting), else directly.
void writeAccessLogLine(std::string_view line);

} // namespace tamso::service
