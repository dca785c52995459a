#pragma once
// The program's one main window. For now an empty frame; the menus, the
// toolbar, the status bar and the account notebook are added on top of it.
#include <wx/frame.h>

class MainFrame : public wxFrame
{
public:
    MainFrame(const wxString& title, const wxPoint& position, const wxSize& size);
};
