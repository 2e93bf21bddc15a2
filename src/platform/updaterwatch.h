#pragma once

#include "platform/windowlist.h"

#include <QString>

#include <memory>

namespace tamso {

// Whether the updater program is still at work: while a top-level window with the updater's
// title is listed (X11, Windows) or the process the client started for it is alive. Either sign
// alone can mislead: the window may appear seconds after the start or never be listed at all (a
// Wayland session where the updater runs natively), and the started process may hand its work to
// another one that shows the window. So the updater counts as done only once both are gone.
class UpdaterWatch {
public:
    // windows may be null: then only the process is watched.
    UpdaterWatch(std::unique_ptr<TopLevelWindowList> windows, QString title);

    // The process of the updater just started (0: unknown).
    void setProcessId(qint64 pid) { m_pid = pid; }
    bool watchesWindows() const { return m_windows != nullptr; }

    bool updaterRunning();

    // Whether a process of this id exists and has not yet finished.
    static bool processRunning(qint64 pid);

private:
    bool windowListed();

    std::unique_ptr<TopLevelWindowList> m_windows;
    QString m_title;
    qint64 m_pid = 0;
};

} // namespace tamso
