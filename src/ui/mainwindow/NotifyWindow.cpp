/*
 * Builds the "added you" dialog: a sentence naming the contact, an allow/block radio box and an
 * add-back check box, then OK and Cancel. OK turns the two controls into an ordered list of engine
 * calls through addednotice::AnswerActions and runs them for the address given at construction;
 * Cancel and the close box send nothing. Every way out ends in Destroy, so the dialog frees itself
 * and nothing has to delete it.
 */
#include "ui/mainwindow/NotifyWindow.h"

#include "engine/MsnMessenger.h"
#include "ui/mainwindow/NotifyWindowLogic.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

NotifyWindow::NotifyWindow(wxWindow* page, MsnMessenger& engine, const wxString& address, const wxString& name)
    : wxDialog(page, wxID_ANY, wxT("Wrenlix"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_engine(engine), m_address(address)
{
    auto* message = new wxStaticText(this, wxID_ANY,
                                     name + wxT(" (") + address + wxT(") ") + _("added you into his/her contact list."));
    auto* spacer = new wxStaticText(this, wxID_ANY, wxString());
    auto* question = new wxStaticText(this, wxID_ANY, _("You want:"));
    const wxString choices[] = {_("Allow this people to see me online and talk to me"),
                                _("Block this people to see me online and talk to me")};
    // Two choices in one column; index 0 is allow and index 1 is block, which OnOk reads as
    // GetSelection() == 1.
    m_choice = new wxRadioBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 2, choices, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "radioBox");
    // The defaults are allow and, below, add back, so pressing OK at once allows the contact and
    // adds them.
    m_choice->SetSelection(0);
    m_addBox = new wxCheckBox(this, wxID_ANY, _("Add this people into my contact list"));
    m_addBox->SetValue(true);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(message, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(spacer, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(question, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(m_choice, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    sizer->Add(m_addBox, 0, wxLEFT | wxTOP, 10);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &NotifyWindow::OnOk, this, wxID_OK);
    // Cancel and the close box destroy the window directly instead of ending a modal loop; no
    // engine call is made.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void NotifyWindow::OnOk(wxCommandEvent&)
{
    MsnMessenger& engine = m_engine;
    // AnswerActions gives an empty list once the engine is no longer signed in, so the loop then
    // runs zero times; otherwise the add, when ticked, comes before the allow or block.
    for (addednotice::ListAction action :
         addednotice::AnswerActions(engine.IsSignedIn(), m_addBox->GetValue(), m_choice->GetSelection() == 1)) {
        switch (action) {
        case addednotice::ListAction::AddToContacts:
            engine.AddContact(m_address);
            break;
        case addednotice::ListAction::Allow:
            engine.AllowContact(m_address);
            break;
        case addednotice::ListAction::Block:
            engine.BlockContact(m_address);
            break;
        }
    }
    // Destroyed after the calls, also when none were sent.
    Destroy();
}
