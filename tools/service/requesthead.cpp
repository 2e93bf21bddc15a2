/*
 * Turns the raw bytes of a request head into a RequestHead, or into the status that refuses it.
 * readRequestHead first checks the length of the request line. It then scans the header lines
 * itself for forms it refuses, and only after that hands the bytes to Boost.Beast's request
 * parser. From the parsed message it copies method, target, version and fields, and derives the
 * decoded path, keep-alive and whether a body is announced.
 */
#include "requesthead.h"

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>

namespace tamso::service {

namespace {

namespace http = boost::beast::http;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Only ASCII letters are folded; every other byte must match exactly.
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// -1 marks a character that is not a hexadecimal digit.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What the parser below lets through but the service refuses: folded lines, white space before a
// colon, a second Content-Length, Content-Length with Transfer-Encoding.
bool hasAmbiguousHeaders(std::string_view bytes) {
    // The first CRLF ends the request line; header lines start after it.
    std::size_t lineStart = bytes.find("\r\n");
    if (lineStart == std::string_view::npos)
        return false; // no header lines; the parser judges the request line
    lineStart += 2;
    int contentLengths = 0;
    bool transferEncoding = false;
    while (lineStart < bytes.size()) {
        const std::size_t lineEnd = bytes.find("\r\n", lineStart);
        // An unterminated last line is not judged here either; the parser refuses a head without
        // its empty line.
        if (lineEnd == std::string_view::npos || lineEnd == lineStart)
            break; // the empty line that ends the block
        const std::string_view line = bytes.substr(lineStart, lineEnd - lineStart);
        // A line opening with space or tab continues the previous header (obs-fold).
        if (line.front() == ' ' || line.front() == '\t')
            return true;
        const std::size_t colon = line.find(':');
        // A line without a colon is left for the parser to judge.
        if (colon != std::string_view::npos) {
            const std::string_view name = line.substr(0, colon);
            if (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                return true;
            if (sameIgnoringCase(name, "Content-Length"))
                ++contentLengths;
            else if (sameIgnoringCase(name, "Transfer-Encoding"))
                transferEncoding = true;
        }
        lineStart = lineEnd + 2;
    }
    // Two "Content-Length: 5" lines are refused even though they agree.
    return contentLengths > 1 || (contentLengths == 1 && transferEncoding);
}

} // namespace

// The first field whose name matches counts; later fields of the same name are not seen.
std::optional<std::string_view> RequestHead::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameIgnoringCase(key, name))
            return std::string_view(value);
    }
    return std::nullopt;
}

std::string percentDecoded(std::string_view path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both digits must be present and valid: "%4" at the end and "%zz" stay as they are.
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 &&
            hexValue(path[i + 2]) >= 0) {
            // Any byte can come out, "/" from "%2F" included.
            decoded += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

RequestHeadReading readRequestHead(std::string_view bytes) {
    RequestHeadReading reading;
    const std::size_t lineEnd = bytes.find("\r\n");
    // Measured without the CRLF, or as the whole input when there is none: 8192 bytes pass, 8193
    // get 414.
    if ((lineEnd == std::string_view::npos ? bytes.size() : lineEnd) > kMaxRequestLineBytes) {
        reading.refusal = 414;
        return reading;
    }
    // Set before the remaining checks, so each early return below refuses with 400; success resets
    // it to 0.
    reading.refusal = 400;
    if (hasAmbiguousHeaders(bytes))
        return reading;

    http::request_parser<http::empty_body> parser;
    // The parser's header limit becomes the size of the input, clamped to fit the uint32 it takes.
    parser.header_limit(
        static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX)));
    // Not eager: the parser stops once the header is done instead of reading on into a body.
    parser.eager(false);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    if (error || !parser.is_header_done())
        return reading;
    const auto& message = parser.get();
    // Beast gives the version as major times ten plus minor, so only 1.0 and 1.1 pass.
    if (message.version() != 10 && message.version() != 11)
        return reading;

    RequestHead head;
    head.method = std::string(message.method_string());
    head.target = std::string(message.target());
    // Only the part before the first "?" is decoded: "/a%20b?x=%41" gives "/a b".
    head.path = percentDecoded(std::string_view(head.target).substr(0, head.target.find('?')));
    head.version = message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    for (const auto& field : message)
        head.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    head.keepAlive = parser.keep_alive();
    // "Content-Length: 0" announces no body; chunked encoding always does.
    head.announcesBody = parser.chunked() || parser.content_length().value_or(0) > 0;
    reading.head = std::move(head);
    reading.refusal = 0;
    return reading;
}

} // namespace tamso::service
