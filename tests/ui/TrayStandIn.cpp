/*
 * Takes the tray manager's selection for screen 0 through its own X connection, using a 1x1 window
 * as owner; the open connection holds that ownership until destruction.
 */
#include "TrayStandIn.h"

#include <X11/Xlib.h>

struct TrayStandIn::Connection
{
    Display* display = nullptr;
};

TrayStandIn::TrayStandIn() : m_connection(std::make_unique<Connection>())
{
    Display* display = XOpenDisplay(nullptr);
    // With no display, Owned() stays false and the destructor closes nothing.
    if (!display)
        return;
    m_connection->display = display;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    // XSetSelectionOwner reports no success, so reading the owner back tells whether the server
    // granted it.
    m_owned = XGetSelectionOwner(display, selection) == owner;
    XSync(display, False);
}

// Closing the connection gives the selection up.
TrayStandIn::~TrayStandIn()
{
    if (m_connection->display)
        XCloseDisplay(m_connection->display);
}
