#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace tamso {

// The window system's list of top-level windows, asked by title. On X11 it reads the window
// manager's client list (EWMH _NET_CLIENT_LIST) or, without such a manager, the root window's
// children, and compares each window's _NET_WM_NAME (or WM_NAME) with the title exactly.
class TopLevelWindowList {
public:
    virtual ~TopLevelWindowList() = default;

    // Whether a top-level window with exactly this title exists; std::nullopt when the window
    // system could not be asked (connection lost).
    virtual std::optional<bool> hasWindowTitled(const QString& title) = 0;

    // The list of the session's window system; null where the platform offers none (a Wayland
    // session without X11, or no display at all). display: an X11 display name, or empty for
    // the session's own ($DISPLAY).
    static std::unique_ptr<TopLevelWindowList> open(const QString& display = QString());
};

} // namespace tamso
