#include "commandline.h"
#include "platform/buildsettings.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/theme.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    tamso::Application app(argc, argv);

    const tamso::CommandLine commandLine =
        tamso::parseCommandLine(QCoreApplication::arguments(), tamso::compiledServiceUrl());
    if (commandLine.shouldExit()) {
        std::fputs(commandLine.output.toLocal8Bit().constData(),
                   commandLine.exitCode == 0 ? stdout : stderr);
        return commandLine.exitCode;
    }
    tamso::applyTheme(app);

    tamso::MainWindowSettings settings;
    settings.dataDir = QDir::current().filePath(QStringLiteral("Data"));
    settings.dataKey = tamso::compiledDataKey();
    settings.serviceUrl = commandLine.serviceUrl;
    settings.version = tamso::compiledVersion();
    settings.programFile = QCoreApplication::applicationFilePath();
    settings.updatePublicKey = tamso::compiledUpdatePublicKey();
    settings.showMoneyFlowButton = commandLine.showMoneyFlow;

    tamso::MainWindow form(settings);
    form.show();
    return app.exec();
}
