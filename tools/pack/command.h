#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace tamso {

// A wrong command line: main prints the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tamso-pack command. run gets the arguments after the command's name and returns the exit
// code; it throws UsageError for a wrong command line and any other std::exception for a failure
// (main prints its message as one line and exits with 1).
struct Command {
    const char* name;
    const char* usage; // argument synopsis and one line of help, shown by the usage text
    int (*run)(const QStringList& arguments);
};

// Every command, in the order the usage lists them.
const std::vector<Command>& AllCommands();

int RunScramble(const QStringList& arguments);
int RunUnscramble(const QStringList& arguments);
int RunNames(const QStringList& arguments);
int RunLookup(const QStringList& arguments);
int RunJson(const QStringList& arguments);
int RunXml2Json(const QStringList& arguments);
int RunTable(const QStringList& arguments);
int RunQuery(const QStringList& arguments);
int RunDemo(const QStringList& arguments);
int RunKeygen(const QStringList& arguments);
int RunSign(const QStringList& arguments);
int RunVerify(const QStringList& arguments);
int RunManifest(const QStringList& arguments);
int RunMoneyFlow(const QStringList& arguments);

} // namespace tamso
