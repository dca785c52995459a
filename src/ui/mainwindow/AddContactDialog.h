#pragma once
// The Add Contact dialog: the address, the group the contact goes into
// (none, or one of the account's groups), and a line saying what is wrong
// with the address; Add and Cancel. Add keeps the dialog open while the
// address is not good. Decisions are its AddContactPresenter's.
//
// Thread: GUI.
#include "ui/mainwindow/AddContactPresenter.h"

#include <wx/dialog.h>

class wxChoice;
class wxStaticText;
class wxTextCtrl;

class AddContactDialog : public wxDialog, private AddContactView
{
public:
    AddContactDialog(wxWindow* parent, MsnMessenger& engine);

    // ---- for tests and pictures ----
    wxTextCtrl* GetAddressField() const { return m_address; }
    wxChoice* GetGroupList() const { return m_groups; }
    wxStaticText* GetProblemLine() const { return m_problem; }
    // Add, as pressed.
    void PressAdd();

private:
    // AddContactView
    wxString GetAddress() const override;
    int GetGroupChoice() const override;
    void ShowGroups(const std::vector<wxString>& names) override;
    void ShowProblem(const wxString& text) override;
    void FocusAddress() override;

    AddContactPresenter m_presenter;
    wxTextCtrl* m_address = nullptr;
    wxChoice* m_groups = nullptr;
    wxStaticText* m_problem = nullptr;
    wxString m_problemText;
};
