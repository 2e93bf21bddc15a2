/*
 * Splits a plain-HTTP address into host, port and path, then sends a GET to it with short
 * time-outs and reports whether the answer was status 200. checkUrl depends on parseCheckUrl, and
 * it logs a warning for a failed transfer or a non-200 status before returning false.
 */
#include "healthcheck.h"

#include "servicelog.h"

#include <httplib.h>

#include <charconv>

namespace tamso::service {

std::optional<CheckTarget> parseCheckUrl(const std::string& url) {
    constexpr std::string_view kScheme = "http://";
    if (!url.starts_with(kScheme))
        return std::nullopt;
    const std::string rest = url.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    CheckTarget target;
    if (slash != std::string::npos)
        target.pathAndQuery = rest.substr(slash);
    const std::size_t colon = authority.rfind(':');
    // A colon is a port separator only when no ']' follows it, so "[::1]" keeps its address colons
    // while "[::1]:8080" yields port 8080.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        const auto [end, error] =
            std::from_chars(port.data(), port.data() + port.size(), target.port);
        // The whole port text must be one number in range, so "80x", an empty port or "0" is
        // rejected.
        if (error != std::errc() || end != port.data() + port.size() || target.port < 1 ||
            target.port > 65535)
            return std::nullopt;
        authority.resize(colon);
    }
    if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']')
        authority = authority.substr(1, authority.size() - 2);
    if (authority.empty())
        return std::nullopt;
    target.host = authority;
    return target;
}

bool checkUrl(const std::string& url) {
    const std::optional<CheckTarget> target = parseCheckUrl(url);
    if (!target)
        return false;
    httplib::Client client(target->host, target->port);
    client.set_connection_timeout(std::chrono::seconds(3));
    client.set_read_timeout(std::chrono::seconds(5));
    client.set_write_timeout(std::chrono::seconds(5));
    // Any status other than 200, including a redirect, counts as a failed check.
    const httplib::Result result = client.Get(target->pathAndQuery.c_str());
    if (!result) {
        qCWarning(lcService) << "check of" << url.c_str()
                             << "failed:" << httplib::to_string(result.error()).c_str();
        return false;
    }
    if (result->status != 200)
        qCWarning(lcService) << "check of" << url.c_str() << "answered" << result->status;
    return result->status == 200;
}

} // namespace tamso::service
