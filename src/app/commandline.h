#pragma once

#include <QString>
#include <QStringList>

namespace tamso {

// What the program's command line asks for.
struct CommandLine {
    bool showMoneyFlow = false; // --money-flow: the money-flow button is shown
    bool demoData = false;      // --demo-data: without data, the demo data set is made at start
    QString serviceUrl;         // --service-url, or the compiled base address
    // Set when the program is to end at once: 0 after --help (text for stdout), 2 after a wrong
    // command line (text for stderr).
    int exitCode = -1;
    QString output;
    // The refusal came from an option this program does not know (it may be one of Qt's own,
    // which the application object takes out of the command line).
    bool unknownOption = false;
    bool shouldExit() const { return exitCode >= 0; }
};

// Reads arguments (program name first). A --service-url that is not a base address of the
// service's form (scheme, host and port followed by "/KS/SDA/Go.asp?sn=sm", see
// parseServiceBase) is refused with exit code 2 and the reason.
// compiledServiceUrl is the address used without --service-url (the kept one, if any).
CommandLine parseCommandLine(const QStringList& arguments, const QString& compiledServiceUrl);

} // namespace tamso
