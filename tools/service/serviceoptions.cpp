/*
 * Turns the command line into ServiceOptions, throwing UsageError with a message for the user on
 * any mistake. Each argument must be a known --name, with its value after "=" or as the next
 * argument. Values are gathered in a map first, so that repeats and the rule that --check stands
 * alone are judged before any value is read. Numbers go through number, which requires the whole
 * text to be a decimal in range.
 */
#include "serviceoptions.h"

#include "healthcheck.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace tamso::service {

namespace {

long long number(const std::string& option, const std::string& text, long long low,
                 long long high) {
    long long value = 0;
    // from_chars takes an optional "-" but no "+" or spaces; an overflow fails it as well.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "8765x" stops early and fails the end check; "70000" fails the range for a port.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError("--" + option + " needs a whole number from " + std::to_string(low) +
                         " to " + std::to_string(high));
    return value;
}

// "127.0.0.1:8765" or "[::1]:8765".
void readListen(const std::string& text, ServiceOptions& options) {
    // The last colon splits, so the colons of an IPv6 host stay in it; ":8765" is refused for its
    // empty host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw UsageError("--listen needs HOST:PORT, for example 127.0.0.1:8765");
    std::string host = text.substr(0, colon);
    // "[::1]" becomes "::1"; "[]" is too short and stays as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    options.host = host;
    // Port 0 is allowed; the usage text says it picks a free port.
    options.port = static_cast<int>(number("listen", text.substr(colon + 1), 0, 65535));
}

} // namespace

ServiceOptions parseServiceOptions(const std::vector<std::string>& arguments) {
    static const std::vector<std::string> known = {"root",    "listen",         "timeout-ms",
                                                   "idle-ms", "max-per-client", "check"};
    std::map<std::string, std::string> values;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // --help wins over any later argument, but an error in an earlier one is thrown first:
        // "--bogus --help" fails.
        if (argument == "--help" || argument == "-h") {
            ServiceOptions options;
            options.mode = ServiceOptions::Mode::Help;
            return options;
        }
        if (!argument.starts_with("--"))
            throw UsageError("unexpected argument \"" + argument + "\"");
        const std::size_t equals = argument.find('=');
        // "--root=/srv" gives "root"; without "=" the rest of the argument is the name, and "--=x"
        // gives an empty, unknown name.
        const std::string name =
            argument.substr(2, equals == std::string::npos ? equals : equals - 2);
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw UsageError("unknown option \"--" + name + "\"");
        // Repeating a name is refused even when the value is the same.
        if (values.contains(name))
            throw UsageError("--" + name + " given twice");
        if (equals != std::string::npos) {
            values[name] = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            values[name] = arguments[++i];
        } else {
            throw UsageError("--" + name + " needs a value");
        }
    }

    ServiceOptions options;
    if (values.contains("check")) {
        // The map holds only options that were given, so any other option beside --check is
        // refused.
        if (values.size() != 1)
            throw UsageError("--check takes no other option");
        if (!parseCheckUrl(values["check"]))
            throw UsageError("--check needs an address http://HOST[:PORT]/PATH");
        options.mode = ServiceOptions::Mode::Check;
        options.checkUrl = values["check"];
        return options;
    }
    // "--root=" is refused like a missing --root.
    if (!values.contains("root") || values["root"].empty())
        throw UsageError("--root DIR is required");
    options.root = values["root"];
    // An option that is not given keeps the default of ServiceOptions.
    if (values.contains("listen"))
        readListen(values["listen"], options);
    if (values.contains("timeout-ms"))
        options.timeout =
            std::chrono::milliseconds(number("timeout-ms", values["timeout-ms"], 1, 600000));
    if (values.contains("idle-ms"))
        options.idleTimeout =
            std::chrono::milliseconds(number("idle-ms", values["idle-ms"], 1, 600000));
    if (values.contains("max-per-client"))
        options.maxPerClient =
            static_cast<std::size_t>(number("max-per-client", values["max-per-client"], 1, 1024));
    return options;
}

// The view refers to a string literal, so its data() ends with a NUL and main can pass it to
// fprintf and fputs.
std::string_view serviceUsage() {
    return "usage: tamso-service --root DIR [--listen HOST:PORT] [--timeout-ms N] [--idle-ms N]\n"
           "                    [--max-per-client N]\n"
           "       tamso-service --check URL\n"
           "Serves the content folder DIR to the client at /KS/SDA/Go.asp?sn=sm&a=... and\n"
           "/healthz. --listen defaults to 127.0.0.1:8765; port 0 picks a free port. The chosen\n"
           "address is printed as the first line of standard output; requests are logged to\n"
           "standard error in the Common Log Format. SIGHUP reads DIR again and switches to it\n"
           "whole (the previous content stays when DIR cannot be read whole).\n"
           "--timeout-ms (default 5000) bounds how long a request may take to arrive; after it,\n"
           "a client must take an answer at 4 KiB/s or faster, so all of it within that time\n"
           "plus its size at 4 KiB/s. --idle-ms (default 1000) is how long a connection may\n"
           "wait between requests. --max-per-client (default 8) is the number of connections\n"
           "one client address may hold; more get 503.\n"
           "--check URL exits with 0 when URL answers 200, else with 1.\n";
}

} // namespace tamso::service
