#include "platform/buildsettings.h"
#include "shell/application.h"
#include "shell/mainwindow.h"
#include "shell/theme.h"

#include <QCoreApplication>
#include <QDir>

int main(int argc, char** argv) {
    tamso::Application app(argc, argv);
    tamso::applyTheme(app);

    tamso::MainWindowSettings settings;
    settings.dataDir = QDir::current().filePath(QStringLiteral("Data"));
    settings.dataKey = tamso::compiledDataKey();
    settings.serviceUrl = tamso::compiledServiceUrl();
    settings.version = tamso::compiledVersion();
    settings.programFile = QCoreApplication::applicationFilePath();
    settings.updatePublicKey = tamso::compiledUpdatePublicKey();

    tamso::MainWindow form(settings);
    form.show();
    return app.exec();
}
