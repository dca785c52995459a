#pragma once
// Asks what to do when somebody not yet known added the user to their
// contact list: allow or block them, and whether to add them back. Shown
// without blocking (several can be open); it destroys itself when answered
// or closed. What the answer sends is in NotifyWindowLogic.h.
//
// Thread: GUI.
#include <wx/dialog.h>

class MsnMessenger;
class wxCheckBox;
class wxRadioBox;

class NotifyWindow : public wxDialog
{
public:
    // A child of the page whose account was added (it goes with the page);
    // the answer goes to the page's engine, so an account signed out
    // meanwhile sends nothing.
    NotifyWindow(wxWindow* page, MsnMessenger& engine, const wxString& address, const wxString& name);

    const wxString& GetAddress() const { return m_address; }
    wxRadioBox* GetChoice() const { return m_choice; }
    wxCheckBox* GetAddBox() const { return m_addBox; }

private:
    void OnOk(wxCommandEvent& event);

    MsnMessenger& m_engine;
    wxString m_address;
    wxRadioBox* m_choice = nullptr;
    wxCheckBox* m_addBox = nullptr;
};
