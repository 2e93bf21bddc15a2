#pragma once

#include "platform/windowlist.h"

#include <QString>

#include <memory>

namespace tamso {

// Whether the updater program is still at work. Where the window system lists its top-level
// windows (X11, Windows) that is while a window with the updater's title exists; where it does
// not (a Wayland session), while the updater's process runs.
class UpdaterWatch {
public:
    // windows may be null: then only the process is watched.
    UpdaterWatch(std::unique_ptr<TopLevelWindowList> windows, QString title);

    // The process of the updater just started (0: unknown).
    void setProcessId(qint64 pid) { m_pid = pid; }
    bool watchesWindows() const { return m_windows != nullptr; }

    bool updaterRunning();

    // Whether a process of this id exists.
    static bool processRunning(qint64 pid);

private:
    std::unique_ptr<TopLevelWindowList> m_windows;
    QString m_title;
    qint64 m_pid = 0;
};

} // namespace tamso
