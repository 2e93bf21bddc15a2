/*
 * Waits inside a local event loop. A timer checks the cancel flag and the elapsed time every
 * kCancelPollMs and quits on either, and the return value tells which one ended the wait.
 */
#include "updater/cancellablewait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tamso {

bool waitCancellable(std::chrono::milliseconds duration, const std::atomic_bool& cancel) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kCancelPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancel.load() || clock.elapsed() >= duration.count())
            loop.quit();
    });
    // A flag already set returns before the loop is entered.
    if (cancel.load())
        return false;
    poll.start();
    loop.exec();
    return !cancel.load();
}

} // namespace tamso
