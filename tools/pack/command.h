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

// A command's failure: main prints the message as one line and exits with 1.
[[noreturn]] inline void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// One tamso-pack command. run gets the arguments after the command's name and returns the exit
// code; it throws UsageError for a wrong command line and any other std::exception for a failure
// (main prints its message as one line and exits with 1).
struct Command {
    const char* name;
    const char* usage; // argument synopsis and one line of help, shown by the usage text
    int (*run)(const QStringList& arguments);
};

// Every command, in the order the usage lists them.
const std::vector<Command>& allCommands();

int runScramble(const QStringList& arguments);
int runUnscramble(const QStringList& arguments);
int runNames(const QStringList& arguments);
int runLookup(const QStringList& arguments);
int runJson(const QStringList& arguments);
int runXml2Json(const QStringList& arguments);
int runTable(const QStringList& arguments);
int runQuery(const QStringList& arguments);
int runDemo(const QStringList& arguments);
int runAnalyze(const QStringList& arguments);
int runKeygen(const QStringList& arguments);
int runRotate(const QStringList& arguments);
int runSign(const QStringList& arguments);
int runVerify(const QStringList& arguments);
int runManifest(const QStringList& arguments);
int runMoneyFlow(const QStringList& arguments);

} // namespace tamso
