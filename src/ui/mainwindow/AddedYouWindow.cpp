/*
 * A dialog that is the AddedYouView. It shows one list row for each waiting person, a line
 * counting people beyond the list, an add-back checkbox, and Allow, Block and Close buttons. Row i
 * of m_list is always the presenter's waiting person i, so a selection index goes straight to
 * OnAnswer. Closing does not destroy the window: the close handler tells the presenter, empties
 * the list, clears the count and hides. The same window is then shown again when the next request
 * arrives. Every text is set in RefreshTexts, which can run again after a language change, and is
 * wrapped to the list's width.
 */
#include "ui/mainwindow/AddedYouWindow.h"

#include "ui/mainwindow/LoginPanelLogic.h"
#include "ui/mainwindow/QuietWindow.h"
#include "ui/mainwindow/StockLabels.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stockitem.h>

namespace {

// The window's texts in lines as wide as its list, broken also in scripts
// written without blanks.
wxString WrapToWindow(wxWindow* label, const wxString& text)
{
    // 360 DIPs is also the list's width, so the wrapped text lines up with it.
    return loginform::WrapText(text, label->FromDIP(360),
                               [label](const wxString& line) { return label->GetTextExtent(line).GetWidth(); });
}

} // namespace

AddedYouWindow::AddedYouWindow(wxWindow* page, MsnMessenger& engine)
    : wxDialog(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, "addedYou"),
      m_presenter(engine, *this)
{
    m_intro = new wxStaticText(this, wxID_ANY, wxString());
    // wxLB_NEEDED_SB shows the scroll bar only when the rows overflow.
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(360, 160)), 0, nullptr,
                           wxLB_SINGLE | wxLB_NEEDED_SB, wxDefaultValidator, "people");
    m_more = new wxStaticText(this, wxID_ANY, wxString());
    // Hidden until someone waits beyond the list.
    m_more->Hide();
    m_addBack = new wxCheckBox(this, wxID_ANY, wxString());
    // Adding the person back is checked by default.
    m_addBack->SetValue(true);
    m_allow = new wxButton(this, wxID_ANY, wxString());
    m_block = new wxButton(this, wxID_ANY, wxString());
    m_close = new wxButton(this, wxID_CLOSE);
    // Runs before the sizer exists, so RefreshTexts skips its Fit here; SetSizerAndFit measures
    // the final labels.
    RefreshTexts();

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_allow, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_block, 0, wxRIGHT, FromDIP(6));
    buttons->AddStretchSpacer();
    buttons->Add(m_close, 0);

    const int margin = FromDIP(12);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_intro, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(m_more, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(m_addBack, 0, wxLEFT | wxRIGHT | wxTOP, margin);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, margin);
    SetSizerAndFit(sizer);
    // Escape acts like the Close button.
    SetEscapeId(wxID_CLOSE);

    // Allow passes block = false; Block passes true. Both use the current selection.
    m_allow->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(false); });
    m_block->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Answer(true); });
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    // The Close button goes through Close, so the close-window handler below runs as well.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    // This handler neither calls Skip nor destroys the window, so the window stays alive and only
    // hides.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        m_presenter.OnWindowClosed();
        m_list->Clear();
        ShowMoreCount(0);
        Hide();
    });
    // With an empty list, Allow and Block start disabled.
    UpdateButtons();
}

void AddedYouWindow::RefreshTexts()
{
    SetTitle(_("People Who Added You"));
    m_intro->SetLabel(WrapToWindow(
        m_intro, _("These people added you to their contact lists. Choose who may see you online and talk to you.")));
    m_addBack->SetLabel(_("A&dd the chosen person to my contacts too"));
    m_allow->SetLabel(_("&Allow"));
    m_block->SetLabel(_("&Block"));
    m_close->SetLabel(wxGetStockLabel(wxID_CLOSE));
    UseInterfaceLanguageOnStockButtons(*this);
    // The count line is formatted again so it follows the new language.
    ShowMoreCount(m_moreCount);
    if (GetSizer())
        Fit();
}

void AddedYouWindow::Answer(bool block)
{
    const int chosen = m_list->GetSelection();
    // With no selection, pressing Allow or Block does nothing.
    if (chosen != wxNOT_FOUND)
        m_presenter.OnAnswer(static_cast<size_t>(chosen), block, m_addBack->GetValue());
}

void AddedYouWindow::UpdateButtons()
{
    const bool chosen = m_list->GetSelection() != wxNOT_FOUND;
    m_allow->Enable(chosen);
    m_block->Enable(chosen);
}

void AddedYouWindow::ShowWindow()
{
    // Opened anew: adding back is offered again.
    m_addBack->SetValue(true);
    // It comes up by itself: the keyboard stays where the user types.
    ShowWithoutFocus(*this);
}

void AddedYouWindow::AppendPerson(const AddedPerson& person)
{
    const wxString label = person.name.empty() || person.name == person.address
                               ? person.address
                               : person.name + wxT(" <") + person.address + wxT(">");
    m_list->Append(label);
    // The first row is selected automatically so the buttons work at once; later rows leave the
    // selection as it is.
    if (m_list->GetSelection() == wxNOT_FOUND)
        m_list->SetSelection(0);
    UpdateButtons();
}

void AddedYouWindow::RemovePerson(size_t index)
{
    if (index >= m_list->GetCount())
        return;
    m_list->Delete(static_cast<unsigned int>(index));
    if (m_list->GetCount() > 0)
        m_list->SetSelection(static_cast<int>(std::min<size_t>(index, m_list->GetCount() - 1)));
    UpdateButtons();
}

void AddedYouWindow::ShowMoreCount(size_t more)
{
    m_moreCount = more;
    const wxString text = more == 0 ? wxString()
                                    : wxString::Format(wxPLURAL("%zu more person is waiting for an answer and is "
                                                                "listed here as you answer the people above.",
                                                                "%zu more people are waiting for an answer and are "
                                                                "listed here as you answer the people above.",
                                                                more),
                                                       more);
    m_more->SetLabel(WrapToWindow(m_more, text));
    // The layout is redone only when the line's visibility changes; a new count alone only
    // relabels it.
    if (m_more->IsShown() != (more != 0)) {
        m_more->Show(more != 0);
        if (GetSizer())
            Layout();
    }
}
