// A stand-in for the updater program in the hand-off's window tests: works for a while, shows
// its "更新" window late or not at all, and leaves a marker file just before it ends.
//
// stand_in_updater DISPLAY WINDOW_AFTER_MS WINDOW_FOR_MS LIFETIME_MS MARKER [update address]
// WINDOW_AFTER_MS < 0: no window at all. Times count from the start.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void sleepUntil(Clock::time_point start, long ms) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
}

void sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Shows a top-level window titled "更新" for the given time.
bool showUpdaterWindow(const char* display, long forMs) {
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char title[] = "更新";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(connection, "_NET_WM_NAME"),
                        atom(connection, "UTF8_STRING"), 8, uint32_t(std::strlen(title)), title);
    xcb_map_window(connection, window);
    sync(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(forMs));
    xcb_destroy_window(connection, window);
    sync(connection);
    xcb_disconnect(connection);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    if (argc < 6) {
        std::fputs("usage: stand_in_updater DISPLAY WINDOW_AFTER_MS WINDOW_FOR_MS LIFETIME_MS "
                   "MARKER [address]\n",
                   stderr);
        return 2;
    }
    const char* display = argv[1];
    const long windowAfter = std::strtol(argv[2], nullptr, 10);
    const long windowFor = std::strtol(argv[3], nullptr, 10);
    const long lifetime = std::strtol(argv[4], nullptr, 10);
    const char* marker = argv[5];

    if (windowAfter >= 0) {
        sleepUntil(start, windowAfter);
        if (!showUpdaterWindow(display, windowFor))
            return 3;
    }
    sleepUntil(start, lifetime);
    std::FILE* file = std::fopen(marker, "w");
    if (file == nullptr)
        return 4;
    std::fputs("finished\n", file);
    std::fclose(file);
    return 0;
}
