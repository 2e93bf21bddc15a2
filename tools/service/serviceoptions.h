#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tamso::service {

// A command line the service does not accept; main prints it with the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServiceOptions {
    enum class Mode { Serve, Check, Help };
    Mode mode = Mode::Serve;
    std::string root; // the content folder (serve)
    std::string host = "127.0.0.1";
    int port = 8765; // 0: any free port
    std::chrono::milliseconds timeout{5000};
    std::chrono::milliseconds idleTimeout{1000};
    std::size_t maxPerClient = 8;
    std::string checkUrl; // the address to check (check)
};

// Reads the arguments after the program name ("--name value" or "--name=value").
// Throws UsageError for anything it does not accept.
ServiceOptions parseServiceOptions(const std::vector<std::string>& arguments);

std::string_view serviceUsage();

} // namespace tamso::service
