#pragma once
// A system tray as far as the toolkit can tell: the tray manager's
// selection of screen 0 is owned while the object lives (nothing embeds
// the icons), through a display connection of its own.
#include <memory>

class TrayStandIn
{
public:
    TrayStandIn();
    ~TrayStandIn();
    TrayStandIn(const TrayStandIn&) = delete;
    TrayStandIn& operator=(const TrayStandIn&) = delete;

    bool Owned() const { return m_owned; }

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    bool m_owned = false;
};
