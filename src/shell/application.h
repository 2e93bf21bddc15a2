#pragma once

#include <QApplication>

namespace tamso {

// The client's application object. An exception that no handler caught ends the current event
// only: notify() shows its message in the error box and the program goes on, so no exception
// ever crosses the Qt event loop.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void loadQtTranslations();
};

} // namespace tamso
