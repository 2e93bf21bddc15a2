/*
 * Answers whether a top-level window with an exact title exists, using one backend chosen at
 * compile time. On Windows it asks FindWindowW. With XCB it reads the window manager's client
 * list, or the root window's children, and each window's title property. Everywhere else no list
 * is offered. open() is the only way to get a list; on X11 the list owns the xcb connection and
 * disconnects it when destroyed. hasWindowTitled reports std::nullopt when that connection is in
 * error before or after the scan.
 */
#include "platform/windowlist.h"

#include "platform/platformlog.h"

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(TAMSO_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include <QByteArray>

#include <cstdlib>
#include <vector>

namespace tamso {

#if defined(Q_OS_WIN)

namespace {

class Win32WindowList : public TopLevelWindowList {
public:
    std::optional<bool> hasWindowTitled(const QString& title) override {
        // A null class name makes FindWindowW match on the window name alone. QString's
        // null-terminated UTF-16 buffer has the same 16-bit units as LPCWSTR.
        return FindWindowW(nullptr, reinterpret_cast<LPCWSTR>(title.utf16())) != nullptr;
    }
};

} // namespace

// The display name is ignored: Win32 has no display to choose, so this backend never returns null.
std::unique_ptr<TopLevelWindowList> TopLevelWindowList::open(const QString&) {
    return std::make_unique<Win32WindowList>();
}

#elif defined(TAMSO_HAVE_XCB)

namespace {

// Reads one property of a window in full; empty when it is absent.
QByteArray readProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                        xcb_atom_t type) {
    // Each request asks for at most 1024 32-bit units (4096 bytes) starting at offset, which is
    // also counted in 32-bit units. A 6000-byte property takes two rounds: 4096 bytes with 1904
    // after, offset becomes 1024, then 1904 bytes with none after. The 64-round cap bounds a read
    // at 256 KiB. A null reply, such as for a window that has closed, ends the read with what was
    // gathered.
    QByteArray value;
    uint32_t offset = 0;
    for (int round = 0; round < 64; ++round) {
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, property, type, offset, 1024);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (reply == nullptr)
            break;
        const int length = xcb_get_property_value_length(reply);
        value.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
        const uint32_t after = reply->bytes_after;
        std::free(reply);
        // A reply with no bytes ends the loop even when bytes_after is non-zero, as when the
        // property's type differs from the one asked. Without this the offset would never advance.
        if (after == 0 || length <= 0)
            break;
        offset += uint32_t(length) / 4;
    }
    return value;
}

class X11WindowList : public TopLevelWindowList {
public:
    // Takes ownership of connection and uses the first screen's root. Atoms are interned with
    // only_if_exists 0, so they are created if the server lacks them.
    explicit X11WindowList(xcb_connection_t* connection)
        : m_connection(connection)
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root)
        , m_clientList(atom("_NET_CLIENT_LIST"))
        , m_netWmName(atom("_NET_WM_NAME"))
        , m_utf8String(atom("UTF8_STRING")) {}

    ~X11WindowList() override { xcb_disconnect(m_connection); }

    std::optional<bool> hasWindowTitled(const QString& title) override {
        // Checked first so a connection already broken is reported as unknown rather than as no
        // match.
        if (xcb_connection_has_error(m_connection) != 0) {
            qCWarning(lcPlatform) << "window list: the X11 connection is lost";
            return std::nullopt;
        }
        bool found = false;
        for (const xcb_window_t window : topLevelWindows()) {
            if (titleOf(window) == title) {
                found = true;
                break;
            }
        }
        // A reply missing because a window closed meanwhile reads as "no title"; one missing
        // because the connection broke must not read as "no such window".
        if (xcb_connection_has_error(m_connection) != 0) {
            qCWarning(lcPlatform) << "window list: the X11 connection broke while reading titles";
            return std::nullopt;
        }
        return found;
    }

private:
    xcb_atom_t atom(const char* name) const {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        // A failed intern yields XCB_ATOM_NONE. free(nullptr) below is then a no-op.
        const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    // The window manager's client list; the root's children where no manager keeps one.
    std::vector<xcb_window_t> topLevelWindows() const {
        std::vector<xcb_window_t> windows;
        const QByteArray list = readProperty(m_connection, m_root, m_clientList, XCB_ATOM_WINDOW);
        if (!list.isEmpty()) {
            // The property bytes are read as 32-bit window ids: a 12-byte list gives three
            // windows.
            const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
            windows.assign(ids, ids + list.size() / qsizetype(sizeof(xcb_window_t)));
            return windows;
        }
        // Reached both when the client-list property is absent and when it is empty.
        const xcb_query_tree_cookie_t cookie = xcb_query_tree(m_connection, m_root);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, cookie, nullptr);
        if (tree == nullptr)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
        std::free(tree);
        return windows;
    }

    QString titleOf(xcb_window_t window) const {
        const QByteArray utf8 = readProperty(m_connection, window, m_netWmName, m_utf8String);
        // When both names are missing the title is empty, so an empty title matches any unnamed
        // window.
        if (!utf8.isEmpty())
            return QString::fromUtf8(utf8);
        // WM_NAME in Latin-1 (a window that sets only the old name).
        return QString::fromLatin1(
            readProperty(m_connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_clientList;
    xcb_atom_t m_netWmName;
    xcb_atom_t m_utf8String;
};

} // namespace

std::unique_ptr<TopLevelWindowList> TopLevelWindowList::open(const QString& display) {
    // Converted before connecting because constData() must stay valid during xcb_connect.
    const QByteArray name = display.toLocal8Bit();
    // Without a name or $DISPLAY there is nothing to connect to, so no connection is attempted.
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : name.constData(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        qCWarning(lcPlatform) << "window list: no X11 display" << display;
        // xcb_connect returns a connection object even on failure, and that object still has to be
        // disconnected.
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11WindowList>(connection);
}

#else

// Platforms with neither Win32 nor XCB get no list.
std::unique_ptr<TopLevelWindowList> TopLevelWindowList::open(const QString&) {
    return nullptr;
}

#endif

} // namespace tamso
