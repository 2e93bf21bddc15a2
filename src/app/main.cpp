#include "commandline.h"
#include "firstpaintlog.h"
#include "platform/buildsettings.h"
#include "platform/servicesetting.h"
#include "shell/application.h"
#include "shell/demodata.h"
#include "shell/mainwindow.h"
#include "shell/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

int finish(const tamso::CommandLine& commandLine) {
    std::fputs(commandLine.output.toLocal8Bit().constData(),
               commandLine.exitCode == 0 ? stdout : stderr);
    return commandLine.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // --help and a wrong address are answered before the window system is asked for, so they
    // work without a display. Options only Qt knows are judged once the application took its own.
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    // The address the user kept in Setting/ replaces the compiled one; --service-url both.
    const QString defaultServiceUrl =
        tamso::readServiceSetting(QDir::currentPath()).value_or(tamso::compiledServiceUrl());
    const tamso::CommandLine early = tamso::parseCommandLine(rawArguments, defaultServiceUrl);
    if (early.shouldExit() && !early.unknownOption)
        return finish(early);

    tamso::Application app(argc, argv);
    const tamso::CommandLine commandLine =
        tamso::parseCommandLine(QCoreApplication::arguments(), defaultServiceUrl);
    if (commandLine.shouldExit())
        return finish(commandLine);
    tamso::applyTheme(app);

    tamso::MainWindowSettings settings;
    settings.dataDir = QDir::current().filePath(QStringLiteral("Data"));
    settings.dataKey = tamso::compiledDataKey();
    settings.serviceUrl = commandLine.serviceUrl;
    settings.version = tamso::compiledVersion();
    settings.programFile = QCoreApplication::applicationFilePath();
    settings.updatePublicKey = tamso::compiledUpdatePublicKey();
    settings.showMoneyFlowButton = commandLine.showMoneyFlow;
    settings.demoDataAtStart = commandLine.demoData;
    settings.demoDataMaker = tamso::findDemoDataMaker(QCoreApplication::applicationDirPath());

    tamso::MainWindow form(settings);
    new tamso::FirstPaintLog(sinceStart, &form);
    form.show();
    return app.exec();
}
