#include "shell/application.h"

#include "grid/messagebox.h"
#include "grid/uilog.h"

#include <exception>

namespace tamso {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tamsolet"));
    setApplicationDisplayName(QStringLiteral("Tamsolet"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCCritical(lcUi) << "uncaught exception in an event handler:" << e.what();
        showErrorBox(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
        qCCritical(lcUi) << "uncaught exception of unknown type in an event handler";
        showErrorBox(activeWindow(), QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace tamso
