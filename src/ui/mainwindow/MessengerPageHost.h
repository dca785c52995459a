#pragma once
// What an account page asks of the main window that holds it: its own tab
// (text, image, whether it is in front), the window's command states,
// icons, status notice and attention, a shake on a nudge (WindowShaker:
// the conversation tabs ask the window), the Options dialog, word that the
// page is going, and where its connections finish signing off. The main window implements it; a page never reaches the
// window's or the notebook's classes.
//
// Thread: GUI.
#include "ui/conversations/WindowShaker.h"

#include <memory>

#include <wx/string.h>

class ClosingConnections;
class wxWindow;

class MessengerPageHost : public WindowShaker
{
public:
    virtual ~MessengerPageHost() = default;

    // The page's tab.
    virtual bool IsCurrentPage(const wxWindow& page) const = 0;
    virtual wxString GetPageText(const wxWindow& page) const = 0;
    virtual void SetPageText(const wxWindow& page, const wxString& text) = 0;
    virtual void SetPageImage(const wxWindow& page, int image) = 0;

    // The window.
    virtual void UpdateCommandStates() = 0;
    virtual void UpdateIcons() = 0;
    virtual void RequestAttention() = 0;
    // A message arrived for a conversation (`conversation` is its key).
    virtual void NotifyArrival(const void* conversation, const wxString& senderLabel, const wxString& text) = 0;
    virtual void SetStatusNotice(const wxString& text) = 0;
    // The Options dialog for the account in front.
    virtual void ShowOptions() = 0;
    // The page is being destroyed (the window updates once it is gone).
    virtual void PageClosing() = 0;
    // Where the pages' engines leave their connections to sign off: shared
    // by every page and kept by the window, so neither signing out nor
    // closing a page waits for a server, and the program joins what is
    // left when it ends.
    virtual std::shared_ptr<ClosingConnections> GetClosingConnections() = 0;
};
