#include "ui/mainwindow/MainFrame.h"

#include "engine/PresenceStatus.h"
#include "resources/PresenceIcons.h"

#include <wx/icon.h>

MainFrame::MainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE, "frame")
{
    wxIcon icon;
    icon.CopyFromBitmap(GetPresenceBitmap(PresenceStatus::IconOnline));
    SetIcon(icon);
}
