#include "platform/updaterwatch.h"

#include "platform/platformlog.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <QFile>

#include <cerrno>
#include <csignal>
#endif

namespace tamso {

namespace {

#if !defined(Q_OS_WIN)
// A process that has finished but was not yet collected by its parent still answers signal 0.
// The updater is started detached, so its parent is the system's reaper, which in some
// containers never collects it. Linux names such a process's state "Z" (or "X" while it goes).
bool processFinishedUncollected(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false; // no /proc: signal 0 decides alone
    // "pid (command) state ...": the command may hold spaces and parentheses.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}
#endif

} // namespace

UpdaterWatch::UpdaterWatch(std::unique_ptr<TopLevelWindowList> windows, QString title)
    : m_windows(std::move(windows))
    , m_title(std::move(title)) {}

bool UpdaterWatch::updaterRunning() {
    return windowListed() || processRunning(m_pid);
}

bool UpdaterWatch::windowListed() {
    if (!m_windows)
        return false;
    if (const std::optional<bool> found = m_windows->hasWindowTitled(m_title))
        return *found;
    // The window system can no longer be asked: the process alone decides from now on.
    qCWarning(lcPlatform) << "updater watch: window list unavailable, watching process" << m_pid;
    m_windows.reset();
    return false;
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
    const bool exists = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
    return exists && !processFinishedUncollected(pid);
#endif
}

} // namespace tamso
