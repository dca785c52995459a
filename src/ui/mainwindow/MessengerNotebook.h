#pragma once
// The main window's notebook: one page (MessengerPanel) per account, tabs
// at the bottom, the shared presence icons as tab images. Its tabs close
// like every notebook's of the program (tab menu, double click); closing a
// page signs its account out, after asking while it has conversations open.
//
// Thread: GUI.
#include "ui/conversations/NotebookCtrl.h"

#include <vector>

class MessengerPageHost;
class MessengerPanel;

class MessengerNotebook : public NotebookCtrl
{
public:
    // `host`: what the pages ask of the main window (not owned).
    MessengerNotebook(wxWindow* parent, MessengerPageHost& host, wxWindowID id);

    // A new sign-in page, "Sign In", selected, with the offline image and
    // the keyboard focus.
    MessengerPanel* AddNewPage();

    MessengerPanel* GetPanel(size_t index) const;
    // The page in front, or null when there is none.
    MessengerPanel* GetCurrentPanel() const;
    bool AnySignedIn() const;

    void ClosePage(int index) override;
    void CloseAllPages() override;
    void CloseOtherPages(int index) override;

private:
    // Whether the pages may go (asks while they have conversations open).
    bool MayClose(const std::vector<size_t>& pages);

    MessengerPageHost& m_host;
};
