// Download: the updater the client starts from its 数据更新 button with the update address.
#include "updater/headlessrunner.h"
#include "updater/updaterarguments.h"
#include "updater/updatertheme.h"
#include "updater/updatewindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using namespace tamso;

namespace {

constexpr int kUsageExitCode = 2;

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

UpdaterArguments withProgramDir(const UpdaterArguments& arguments) {
    return withInstallLayout(arguments, QCoreApplication::applicationDirPath(),
                             QDir::currentPath());
}

} // namespace

int main(int argc, char* argv[]) {
    QTextStream err(stderr);
    const QString programName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // The command line is read before the window system is asked for, so a wrong one and
    // --headless work without a display.
    const ParsedUpdaterArguments parsed = parseUpdaterArguments(argumentsOf(argc, argv), QString());
    if (parsed.helpRequested) {
        QTextStream(stdout) << updaterUsage(programName);
        return 0;
    }
    if (!parsed.ok) {
        err << programName << ": " << parsed.error << "\n\n" << updaterUsage(programName);
        return kUsageExitCode;
    }

    if (parsed.arguments.headless) {
        QCoreApplication app(argc, argv);
        HeadlessRunner runner(withProgramDir(parsed.arguments), err);
        return runner.run();
    }

    QApplication app(argc, argv);
    applyUpdaterTheme(app);
    UpdateWindow window(withProgramDir(parsed.arguments));
    window.show();
    window.startSoon();
    app.exec();
    return window.exitCode();
}
