// tamso-service: serves the content folder to the client (passport and help pages, money-flow
// documents, update channel).
#include "healthcheck.h"
#include "servicerunner.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    using tamso::service::ServiceOptions;
    // The program name is left out; only the options are parsed.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ServiceOptions options;
    try {
        // A UsageError prints its message and the usage, and exits with status 2.
        options = tamso::service::parseServiceOptions(arguments);
    } catch (const tamso::service::UsageError& error) {
        std::fprintf(stderr, "tamso-service: %s\n%s", error.what(),
                     tamso::service::serviceUsage().data());
        return 2;
    }
    switch (options.mode) {
    case ServiceOptions::Mode::Help:
        std::fputs(tamso::service::serviceUsage().data(), stdout);
        return 0;
    case ServiceOptions::Mode::Check:
        // The exit status is 0 when the address answers as checkUrl requires, else 1.
        return tamso::service::checkUrl(options.checkUrl) ? 0 : 1;
    case ServiceOptions::Mode::Serve:
        break;
    }
    // Only Serve mode reaches this line; runService's result becomes the exit status.
    return tamso::service::runService(options);
}
