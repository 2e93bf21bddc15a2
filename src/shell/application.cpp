#include "shell/application.h"

#include "grid/messagebox.h"
#include "grid/uilog.h"
#include "platform/usererror.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

namespace tamso {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    // No display name: the window system would append it to every window title.
    setApplicationName(QStringLiteral("Tamsolet"));
    // The interface is Chinese whatever the system locale: the embedded browser takes its
    // language (its own error pages, Accept-Language) from the default locale.
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    loadQtTranslations();
}

void Application::loadQtTranslations() {
    // Qt's own texts (standard buttons, the web view's pages) in Chinese, whatever the locale.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
        auto* translator = new QTranslator(this);
        if (translator->load(QString::fromLatin1(name), folder)) {
            installTranslator(translator);
        } else {
            qCWarning(lcUi) << "Qt translation" << name << "not found in" << folder;
            delete translator;
        }
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCCritical(lcUi) << "uncaught exception in an event handler:" << e.what();
        showErrorBox(activeWindow(), userErrorText(e));
    } catch (...) {
        qCCritical(lcUi) << "uncaught exception of unknown type in an event handler";
        showErrorBox(activeWindow(), QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace tamso

#include "moc_application.cpp"
