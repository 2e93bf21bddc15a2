#pragma once

#include <optional>
#include <string>

namespace tamso::service {

// The parts of an address "http://HOST[:PORT]/PATH?QUERY" that a check requests.
struct CheckTarget {
    std::string host;
    int port = 80;
    std::string pathAndQuery = "/";
};

// Nothing for an address that is not plain HTTP with a host (and a port from 1 to 65535).
std::optional<CheckTarget> parseCheckUrl(const std::string& url);

// Whether url answers a GET with status 200 within a few seconds.
bool checkUrl(const std::string& url);

} // namespace tamso::service
