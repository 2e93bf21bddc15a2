/*
 * Reads the updater's command line into UpdaterArguments and fills in the program directory from
 * the install layout. parseUpdaterArguments walks the arguments once, takes a value from the next
 * argument for options that need one, collects everything else as positional, and requires exactly
 * one http or https address. A problem comes back as a ParsedUpdaterArguments carrying an error
 * message, and help returns at once with helpRequested set. withInstallLayout runs after parsing,
 * once the updater's folder is known, and only fills a program directory that the command line
 * left empty.
 */
#include "updater/updaterarguments.h"

#include "platform/webaddress.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace tamso {

namespace {

// Sets only the error; ok and helpRequested keep their default values.
ParsedUpdaterArguments usageError(const QString& error) {
    ParsedUpdaterArguments parsed;
    parsed.error = error;
    return parsed;
}

// A whole number from 0 to max, or std::nullopt.
std::optional<qint64> countArgument(const QString& text, qint64 max) {
    bool ok = false;
    // Text that toLongLong cannot read fails through ok. "-5" parses but fails the range test, and
    // so does a value one above max.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > max)
        return std::nullopt;
    return value;
}

} // namespace

QString updaterUsage(const QString& programName) {
    // %1 is the program name, as main passes it from argv[0].
    return QStringLiteral(
               "usage: %1 [--headless] [--quit-when-done] [--program-dir DIR]\n"
               "          [--min-speed BYTES] [--min-speed-after SECONDS] UPDATE_ADDRESS\n"
               "\n"
               "Fetches what changed on the update channel at UPDATE_ADDRESS (an http or https\n"
               "address) into the program directory, after checking its signature.\n"
               "\n"
               "  --headless         no window: progress lines on stderr\n"
               "  --quit-when-done   close the window at once when done\n"
               "  --program-dir DIR  the program directory (default: the updater's own folder; for "
               "a\n"
               "                     system package, the current folder, data files only)\n"
               "  --min-speed BYTES  a transfer slower than BYTES per second on average fails as\n"
               "                     too slow (default 4096; 0: no minimum)\n"
               "  --min-speed-after SECONDS\n"
               "                     ... counted from SECONDS after its start (default 30)\n"
               "\n"
               "Exit codes: 0 updated or already current, 1 failed, refused or cancelled\n"
               "(nothing changed), 2 wrong command line.\n")
        .arg(programName);
}

ParsedUpdaterArguments parseUpdaterArguments(const QStringList& arguments,
                                             const QString& defaultProgramDir) {
    ParsedUpdaterArguments parsed;
    // main passes an empty default, so withInstallLayout chooses the folder later unless
    // --program-dir is given.
    parsed.arguments.programDir = defaultProgramDir;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Help returns as soon as it is reached: "--help --bogus" shows help, while "--bogus
        // --help" stops at the unknown option first.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.helpRequested = true;
            return parsed;
        }
        if (argument == QLatin1String("--headless")) {
            parsed.arguments.headless = true;
        } else if (argument == QLatin1String("--quit-when-done")) {
            parsed.arguments.quitWhenDone = true;
        } else if (argument == QLatin1String("--program-dir")) {
            // An empty next argument is refused, but any other one is taken as the folder, even
            // one that starts with "--".
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                return usageError(QStringLiteral("--program-dir needs a folder"));
            parsed.arguments.programDir = arguments[++i];
        } else if (argument == QLatin1String("--min-speed") ||
                   argument == QLatin1String("--min-speed-after")) {
            // Both options share the value parsing; the speed may go up to the largest qint32 and
            // the grace up to 86400 seconds.
            const bool isSpeed = argument == QLatin1String("--min-speed");
            // A day is more than any transfer needs to start.
            const std::optional<qint64> value =
                i + 1 < arguments.size()
                    ? countArgument(arguments[i + 1],
                                    isSpeed ? std::numeric_limits<qint32>::max() : 86400)
                    : std::nullopt;
            // A missing value and an invalid one get the same message.
            if (!value)
                return usageError(isSpeed ? QStringLiteral("--min-speed needs a number of bytes "
                                                           "per second")
                                          : QStringLiteral("--min-speed-after needs a number of "
                                                           "seconds up to 86400"));
            // Skips the value that was just used.
            ++i;
            if (isSpeed)
                parsed.arguments.pace.minBytesPerSecond = *value;
            else
                parsed.arguments.pace.grace = std::chrono::seconds(*value);
        } else if (argument.startsWith(QLatin1Char('-'))) {
            // Any other argument starting with a dash is unknown, a lone "-" included.
            return usageError(QStringLiteral("unknown option %1").arg(argument));
        } else {
            // Everything else is positional; the count is checked after the loop, so two addresses
            // are refused there.
            positional << argument;
        }
    }
    // No address and more than one address are refused with different messages.
    if (positional.size() != 1)
        return usageError(positional.isEmpty() ? QStringLiteral("the update address is missing")
                                               : QStringLiteral("one update address only"));
    // StrictMode keeps a malformed address from being repaired by the tolerant parser.
    const QUrl address(positional.front(), QUrl::StrictMode);
    if (!isWebAddress(address))
        return usageError(
            QStringLiteral("not an http or https address: %1").arg(positional.front()));
    parsed.arguments.updateAddress = address;
    parsed.ok = true;
    return parsed;
}

UpdaterArguments withInstallLayout(UpdaterArguments arguments, const QString& updaterDir,
                                   const QString& currentDir) {
    // An explicit --program-dir is used as it stands, and the scope stays as it was.
    if (!arguments.programDir.isEmpty())
        return arguments;
    // A marker file next to the updater means a package install: the current folder becomes the
    // program directory, and only data files are updated.
    if (QFileInfo(QDir(updaterDir).filePath(QLatin1String(kPackageManagedMarker))).isFile()) {
        arguments.programDir = currentDir;
        arguments.scope = UpdateScope::DataOnly;
    } else {
        // Otherwise the program directory is the updater's own folder, with the scope unchanged.
        arguments.programDir = updaterDir;
    }
    return arguments;
}

} // namespace tamso
