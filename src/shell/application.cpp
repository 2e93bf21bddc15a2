#include "shell/application.h"

#include "grid/messagebox.h"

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
        showErrorBox(activeWindow(), QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox(activeWindow(), QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace tamso
