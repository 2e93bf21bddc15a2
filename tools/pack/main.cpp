// tamso-pack: writes and reads the data files of the client.
#include "command.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// The usage text lists the commands in allCommands order, each with its usage string.
void printUsage(std::FILE* stream) {
    QByteArray text = "usage: tamso-pack COMMAND ARGUMENTS\n"
                      "Without --key the key built into the tools is used; --key \"\" means none.\n"
                      "Commands:\n";
    for (const tamso::Command& command : tamso::allCommands())
        text += QByteArray("  ") + command.name + ' ' + command.usage + '\n';
    std::fputs(text.constData(), stream);
}

// With no command this prints "tamso-pack: message", otherwise "tamso-pack NAME: message".
void printError(const char* command, const char* message) {
    std::fprintf(stderr, "tamso-pack%s%s: %s\n", command ? " " : "", command ? command : "",
                 message);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program name, so the first element is the command name.
    arguments.removeFirst();
    // With no command, the usage goes to stderr and the exit status is 2.
    if (arguments.isEmpty()) {
        printUsage(stderr);
        return 2;
    }
    const QString name = arguments.takeFirst();
    if (name == u"--help" || name == u"-h" || name == u"help") {
        printUsage(stdout);
        return 0;
    }
    // The first command whose name matches exactly runs, and its return value becomes the exit
    // status.
    for (const tamso::Command& command : tamso::allCommands()) {
        if (name != QLatin1String(command.name))
            continue;
        try {
            return command.run(arguments);
        } catch (const tamso::UsageError& error) {
            printError(command.name, error.what());
            printUsage(stderr);
            return 2;
        } catch (const std::exception& error) {
            printError(command.name, error.what());
            return 1;
        }
    }
    // An unknown name exits with 2, like other usage mistakes.
    printError(nullptr, ("unknown command \"" + name.toStdString() + "\"").c_str());
    printUsage(stderr);
    return 2;
}
