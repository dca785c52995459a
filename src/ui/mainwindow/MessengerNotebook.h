#pragma once
// The main window's notebook: one page (MessengerPanel) per account, tabs
// at the bottom, the shared presence icons as tab images. Its tabs close
// like every notebook's of the program (tab menu, double click); closing a
// page signs its account out.
//
// Thread: GUI.
#include "ui/conversations/NotebookCtrl.h"

class MainFrame;
class MessengerPanel;

class MessengerNotebook : public NotebookCtrl
{
public:
    MessengerNotebook(wxWindow* parent, MainFrame& frame, wxWindowID id);

    // A new sign-in page, "New Page", selected, with the offline image and
    // the keyboard focus.
    MessengerPanel* AddNewPage();

    MessengerPanel* GetPanel(size_t index) const;
    // The page in front, or null when there is none.
    MessengerPanel* GetCurrentPanel() const;
    bool AnySignedIn() const;

    MainFrame& GetMainFrame() const { return m_frame; }

private:
    MainFrame& m_frame;
};
