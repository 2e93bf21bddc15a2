/*
 * Checks how the updater reads its command line and how it chooses its working folder.
 * parseUpdaterArguments takes the arguments plus a default program folder, and returns ok with the
 * parsed arguments, or an error text, or a help request. The options may stand before or after the
 * single web address. withInstallLayout then adjusts the parsed arguments from the updater's own
 * folder and a user data folder, depending on whether a package marker sits beside the updater.
 */
#include "updater/updaterarguments.h"

#include "platform/filefixtures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tamso;
using namespace std::chrono_literals;

namespace {

const QString kAddress = QStringLiteral("http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm&a=update");

// Each case reads one option around the address. When no --program-dir is given, the program
// folder is the default passed as the second argument.
TEST(UpdaterArguments, ReadsTheOptionsAndTheAddress) {
    const struct {
        QStringList arguments;
        bool headless;
        bool quitWhenDone;
        QString programDir;
    } cases[] = {
        {{kAddress}, false, false, QStringLiteral("/opt/tamso")},
        {{QStringLiteral("--headless"), kAddress}, true, false, QStringLiteral("/opt/tamso")},
        {{kAddress, QStringLiteral("--quit-when-done")}, false, true, QStringLiteral("/opt/tamso")},
        {{QStringLiteral("--program-dir"), QStringLiteral("/tmp/p"), kAddress},
         false,
         false,
         QStringLiteral("/tmp/p")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ParsedUpdaterArguments parsed =
            parseUpdaterArguments(c.arguments, QStringLiteral("/opt/tamso"));
        ASSERT_TRUE(parsed.ok) << parsed.error.toStdString();
        EXPECT_EQ(parsed.arguments.headless, c.headless);
        EXPECT_EQ(parsed.arguments.quitWhenDone, c.quitWhenDone);
        EXPECT_EQ(parsed.arguments.programDir, c.programDir);
        EXPECT_EQ(parsed.arguments.updateAddress, QUrl(kAddress));
    }
}

// Rejected forms: no address, two addresses, a file URL, an address without a scheme, a scheme
// without a host, an option missing its value, and an unknown option. Each must give an error text
// and must not count as a help request; --help alone does.
TEST(UpdaterArguments, RefusesWhatIsNotOneWebAddress) {
    const QStringList cases[] = {
        {},
        {kAddress, kAddress},
        {QStringLiteral("file:///etc/passwd")},
        {QStringLiteral("127.0.0.1:8765/KS")},
        {QStringLiteral("http://")},
        {QStringLiteral("--program-dir"), kAddress},
        {QStringLiteral("--verbose"), kAddress},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const ParsedUpdaterArguments parsed = parseUpdaterArguments(arguments, QString());
        EXPECT_FALSE(parsed.ok);
        EXPECT_FALSE(parsed.helpRequested);
        EXPECT_FALSE(parsed.error.isEmpty());
    }
    EXPECT_TRUE(parseUpdaterArguments({QStringLiteral("--help")}, QString()).helpRequested);
}

// Defaults are 4096 bytes/s after a 30 s grace. 0 is accepted as a speed; a grace of 86401 s, one
// more than a day, is refused, as are a negative speed, a non-number and an option without a
// value.
TEST(UpdaterArguments, TheMinimumSpeedDefaultsTo4KiBPerSecondAfter30Seconds) {
    const struct {
        QStringList options;
        bool ok;
        qint64 bytesPerSecond;
        std::chrono::milliseconds grace;
    } cases[] = {
        {{}, true, 4096, 30s},
        {{QStringLiteral("--min-speed"), QStringLiteral("100")}, true, 100, 30s},
        {{QStringLiteral("--min-speed"), QStringLiteral("0")}, true, 0, 30s},
        {{QStringLiteral("--min-speed-after"), QStringLiteral("2")}, true, 4096, 2s},
        {{QStringLiteral("--min-speed-after"), QStringLiteral("86401")}, false, 0, 0s},
        {{QStringLiteral("--min-speed"), QStringLiteral("-1")}, false, 0, 0s},
        {{QStringLiteral("--min-speed"), QStringLiteral("fast")}, false, 0, 0s},
        {{QStringLiteral("--min-speed")}, false, 0, 0s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        // The option's value is never taken for the address, nor the address for its value.
        const ParsedUpdaterArguments parsed =
            parseUpdaterArguments(QStringList{kAddress} + c.options, QString());
        // For the rejected cases only the ok flag is checked, so their zero pace values are never
        // compared.
        ASSERT_EQ(parsed.ok, c.ok) << parsed.error.toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.arguments.pace.minBytesPerSecond, c.bytesPerSecond);
        EXPECT_EQ(parsed.arguments.pace.grace, c.grace);
    }
}

// A package keeps the updater where users may not write, with a marker beside it: then the
// updater works in the folder it was started in, on the data files only. A folder named on the
// command line always wins.
TEST(UpdaterArguments, APackageInstallUpdatesTheUsersDataOnly) {
    // The marker only has to exist, since an empty file is enough. Its presence moves the program
    // folder to the user folder and narrows the scope to DataOnly. A program folder set explicitly
    // keeps scope Everything even with the marker present.
    QTemporaryDir updaterDir;
    const QString userDir = QStringLiteral("/home/someone/.local/share/tamsolet");
    UpdaterArguments arguments;

    UpdaterArguments plain = withInstallLayout(arguments, updaterDir.path(), userDir);
    EXPECT_EQ(plain.programDir, updaterDir.path());
    EXPECT_EQ(plain.scope, UpdateScope::Everything);

    tamso::test::putFile(QDir(updaterDir.path()).filePath(QLatin1String(kPackageManagedMarker)),
                         "");
    UpdaterArguments packaged = withInstallLayout(arguments, updaterDir.path(), userDir);
    EXPECT_EQ(packaged.programDir, userDir);
    EXPECT_EQ(packaged.scope, UpdateScope::DataOnly);

    arguments.programDir = QStringLiteral("/tmp/p");
    UpdaterArguments named = withInstallLayout(arguments, updaterDir.path(), userDir);
    EXPECT_EQ(named.programDir, QStringLiteral("/tmp/p"));
    EXPECT_EQ(named.scope, UpdateScope::Everything);
}

} // namespace
