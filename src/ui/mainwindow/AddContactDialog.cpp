/*
 * Builds the Add Contact dialog's controls, stacked vertically with the standard button row, and
 * lets m_presenter decide everything through the private AddContactView methods. The order in the
 * constructor matters: the controls exist before the presenter's Start fills the groups, clears
 * the problem and focuses the address, and only then does Fit fix the first size, which also
 * becomes the minimum size. OK is routed to PressAdd, so the dialog closes only when the presenter
 * accepts the address. Any edit of the address clears a shown problem.
 */
#include "ui/mainwindow/AddContactDialog.h"

#include "ui/mainwindow/LoginPanelLogic.h"
#include "ui/mainwindow/StockLabels.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Wide enough for a long address and the sentences about it.
constexpr int kFieldWidth = 320;

} // namespace

AddContactDialog::AddContactDialog(wxWindow* parent, MsnMessenger& engine)
    : wxDialog(parent, wxID_ANY, _("Add Contact"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "addContact"),
      m_presenter(engine, *this)
{
    const int border = FromDIP(10);
    auto* addressLabel = new wxStaticText(this, wxID_ANY, _("&Email address of the person:"));
    // The width is given in DIPs, so the field scales with the screen.
    m_address = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(kFieldWidth), -1), 0,
                               wxDefaultValidator, "address");
    m_problem = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "problem");
    m_problem->SetForegroundColour(wxColour(0xC0, 0x1C, 0x28));
    // Stays hidden until ShowProblem receives a non-empty text.
    m_problem->Hide();
    auto* groupLabel = new wxStaticText(this, wxID_ANY, _("Add to &group:"));
    m_groups = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                            "groups");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(addressLabel, 0, wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(m_address, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border / 2);
    sizer->Add(m_problem, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border / 2);
    sizer->Add(groupLabel, 0, wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(m_groups, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border / 2);
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // If the OK button is not found as a wxButton, it keeps its stock label.
    if (wxButton* add = wxDynamicCast(FindWindow(wxID_OK), wxButton))
        add->SetLabel(_("&Add"));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, border);
    UseInterfaceLanguageOnStockButtons(*this);
    SetSizer(sizer);

    // This handler does not call Skip, so the dialog's own OK handling does not run; closing
    // happens only in PressAdd.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { PressAdd(); }, wxID_OK);
    m_address->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_presenter.OnAddressChanged(); });
    // Start runs before Fit, so the longest group name is counted in the dialog's size.
    m_presenter.Start();
    Fit();
    SetMinSize(GetSize());
    CentreOnParent();
}

void AddContactDialog::PressAdd()
{
    if (!m_presenter.OnAdd())
        return;
    // The dialog closes in the right way whether it was shown modally or not.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}

wxString AddContactDialog::GetAddress() const
{
    return m_address->GetValue();
}

int AddContactDialog::GetGroupChoice() const
{
    // Returns wxNOT_FOUND (-1) when nothing is chosen; the presenter treats anything below 1 as no
    // group.
    return m_groups->GetSelection();
}

void AddContactDialog::ShowGroups(const std::vector<wxString>& names)
{
    m_groups->Clear();
    // "No group" sits at index 0, so the group at position i in `names` appears at i+1, the index
    // the presenter maps back with choice - 1.
    m_groups->Append(_("No group"));
    for (const wxString& name : names)
        m_groups->Append(name);
    m_groups->SetSelection(0);
}

void AddContactDialog::ShowProblem(const wxString& text)
{
    // The same text again skips the relabel and the layout.
    if (m_problemText == text)
        return;
    m_problemText = text;
    // In lines as wide as the field, broken also in Chinese.
    m_problem->SetLabel(loginform::WrapText(text, FromDIP(kFieldWidth), [this](const wxString& line) {
        return m_problem->GetTextExtent(line).GetWidth();
    }));
    // Empty text hides the line.
    m_problem->Show(!text.empty());
    if (GetSizer()) {
        // Grows for the sentence, never below its first size.
        Layout();
        Fit();
    }
}

void AddContactDialog::FocusAddress()
{
    m_address->SetFocus();
    // Selecting all means the next keystroke replaces the rejected address.
    m_address->SelectAll();
}
