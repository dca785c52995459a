/*
 * Builds a modal dialog with a grid of picture buttons, one per entry of Emoticons() in table
 * order and ten to a row, plus a Cancel button. Clicking a button stores its table index in
 * m_chosen and ends the dialog with wxID_OK, which GetChosen then reports; Cancel or Escape leaves
 * it at -1. The arrow keys move the focus through m_buttons by index, so that vector's order must
 * match the grid's.
 */
#include "ui/conversations/EmoticonChooser.h"

#include "resources/EmoticonPictures.h"
#include "ui/conversations/EmoticonLogic.h"
#include "ui/mainwindow/StockLabels.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

namespace {

// Used both as the grid's column count and as the Up/Down step in OnKey; the two must stay equal
// for a vertical move to land in the same column.
constexpr int kColumns = 10;
constexpr int kPictureSize = 20;

} // namespace

EmoticonChooser::EmoticonChooser(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Emoticons"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "emoticons")
{
    auto* grid = new wxGridSizer(kColumns, 2, 2);
    const std::vector<Emoticon>& emoticons = Emoticons();
    for (size_t i = 0; i < emoticons.size(); ++i) {
        const Emoticon& emoticon = emoticons[i];
        auto* button = new wxBitmapButton(this, wxID_ANY, GetEmoticonBitmap(emoticon.name, kPictureSize),
                                          wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                          emoticon.name);
        // The tooltip names only the first shortcut, which is the one ShortcutToInsert writes;
        // front() needs every table entry to have at least one shortcut.
        const wxString shortcut = emoticon.shortcuts.front();
        // TRANSLATORS: an emoticon's name and the text that draws it,
        // e.g. "Smile (type :))".
        button->SetToolTip(wxString::Format(_("%s (type %s)"), wxGetTranslation(emoticon.description), shortcut));
        button->SetLabel(wxGetTranslation(emoticon.description));
        // The loop index is captured by value, so each button reports its own position in
        // Emoticons().
        button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
            m_chosen = static_cast<int>(i);
            EndModal(wxID_OK);
        });
        button->Bind(wxEVT_KEY_DOWN, &EmoticonChooser::OnKey, this);
        grid->Add(button, 0, wxEXPAND);
        m_buttons.push_back(button);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 6);
    sizer->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    UseInterfaceLanguageOnStockButtons(*this);
    SetSizerAndFit(sizer);
    if (!m_buttons.empty())
        m_buttons.front()->SetFocus();
}

void EmoticonChooser::OnKey(wxKeyEvent& event)
{
    int step = 0;
    switch (event.GetKeyCode()) {
    case WXK_LEFT: step = -1; break;
    case WXK_RIGHT: step = 1; break;
    // Steps work on the linear index: with the 30 buttons, Down from 25 gives 35, which is past
    // the end, so the focus stays; Left from 10 gives 9, the end of the row above.
    case WXK_UP: step = -kColumns; break;
    case WXK_DOWN: step = kColumns; break;
    // Tab, Enter, Space, Escape and every other key go on to default handling.
    default:
        event.Skip();
        return;
    }
    const int count = static_cast<int>(m_buttons.size());
    for (int i = 0; i < count; ++i) {
        if (m_buttons[static_cast<size_t>(i)] != event.GetEventObject())
            continue;
        const int next = i + step;
        if (next >= 0 && next < count)
            m_buttons[static_cast<size_t>(next)]->SetFocus();
        return;
    }
    // Reached only when the event came from a window that is not in m_buttons.
    event.Skip();
}
