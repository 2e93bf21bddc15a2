#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace tamso {

// Logs (tamso.ui, info) how long the program took from main() to the main window's first paint,
// then removes itself. Start-up time is a user-visible cost; this keeps it measurable on any
// machine with QT_LOGGING_RULES="tamso.ui.info=true".
class FirstPaintLog : public QObject {
public:
    FirstPaintLog(const QElapsedTimer& sinceStart, QObject* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer m_sinceStart;
};

} // namespace tamso
