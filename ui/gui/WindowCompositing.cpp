/*
 * Decides whether frameless windows can rely on a compositor. WindowSystemComposites returns true
 * for any Wayland platform. For xcb it asks the X server, through Qt's native connection, whether
 * anyone owns the compositing-manager selection of $DISPLAY's screen. Any other platform, or no
 * application, gives false.
 */
#include "ui/gui/WindowCompositing.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kx {
namespace {

// The screen number of $DISPLAY (":0.1" is screen 1), 0 when it names none.
int X11ScreenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) {
        return 0;
    }
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon != nullptr ? std::strchr(colon, '.') : nullptr;
    // Example: ":0.1" and "host:0.1" give 1, and ":0" gives 0; the search starts at the last
    // colon.
    return dot != nullptr ? std::atoi(dot + 1) : 0;
}

bool X11ManagerComposites() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(X11ScreenNumber());
    // only_if_exists is 1, so when no client has created the atom the reply carries XCB_ATOM_NONE
    // and no selection owner is asked for.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom == nullptr) {
        return false;
    }
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
    }
    std::free(atom);
    return owned;
#else
    return false;
#endif
}

}  // namespace

bool WindowSystemComposites() {
    if (qGuiApp == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith("wayland")) {
        return true;
    }
    return platform == "xcb" && X11ManagerComposites();
}

}  // namespace kx
