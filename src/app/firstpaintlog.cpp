/*
 * Installs itself as an event filter on the window it is parented to, logs the elapsed time at the
 * first paint event, then detaches and schedules its own deletion.
 */
#include "firstpaintlog.h"

#include "grid/uilog.h"

#include <QEvent>

namespace tamso {

FirstPaintLog::FirstPaintLog(const QElapsedTimer& sinceStart, QObject* window)
    : QObject(window)
    , m_sinceStart(sinceStart) {
    window->installEventFilter(this);
}

bool FirstPaintLog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        qCInfo(lcUi, "main window first painted %lld ms after start",
               static_cast<long long>(m_sinceStart.elapsed()));
        watched->removeEventFilter(this);
        deleteLater();
    }
    // Returning false lets every event, the paint included, reach the window unchanged.
    return false;
}

} // namespace tamso
