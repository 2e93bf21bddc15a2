#include "platform/updaterwatch.h"

#include "platform/platformlog.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace tamso {

UpdaterWatch::UpdaterWatch(std::unique_ptr<TopLevelWindowList> windows, QString title)
    : m_windows(std::move(windows))
    , m_title(std::move(title)) {}

bool UpdaterWatch::updaterRunning() {
    if (m_windows) {
        if (const std::optional<bool> found = m_windows->hasWindowTitled(m_title))
            return *found;
        // The window system can no longer be asked: fall back to the process.
        qCWarning(lcPlatform) << "updater watch: window list unavailable, watching process"
                              << m_pid;
        m_windows.reset();
    }
    return processRunning(m_pid);
}

bool UpdaterWatch::processRunning(qint64 pid) {
    if (pid <= 0)
        return false;
#if defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr)
        return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // Signal 0 only checks; EPERM means it exists but belongs to someone else.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace tamso
