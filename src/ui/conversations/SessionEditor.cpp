/*
 * Sets up a rich multi-line wxTextCtrl as a conversation's input and forwards its actions to a
 * ConversationPresenter held by reference, which must outlive the control. Keys are handled in
 * OnKeyDown before default processing: editing shortcuts and Enter are consumed there, and other
 * keys are skipped on. m_style remembers the typing style so it can be applied again after a
 * newline, a clear or a style change. Context menu items use ids reserved once per process.
 */
#include "ui/conversations/SessionEditor.h"

#include "ui/conversations/ConversationPresenter.h"
#include "ui/conversations/TextStyle.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <memory>

namespace {

struct MenuIds
{
    // Reserved on the first Ids() call and shared by every editor.
    int changeFont = wxIdManager::ReserveId();
    int sendFile = wxIdManager::ReserveId();
    int insertEmoticon = wxIdManager::ReserveId();
    int sendNudge = wxIdManager::ReserveId();
};

const MenuIds& Ids()
{
    static const MenuIds ids;
    return ids;
}

} // namespace

int SessionEditor::IdChangeFont()
{
    return Ids().changeFont;
}

int SessionEditor::IdSendFile()
{
    return Ids().sendFile;
}

int SessionEditor::IdInsertEmoticon()
{
    return Ids().insertEmoticon;
}

int SessionEditor::IdSendNudge()
{
    return Ids().sendNudge;
}

SessionEditor::SessionEditor(wxWindow* parent, wxWindowID id, ConversationPresenter& presenter,
                             const wxTextAttr& style)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxTE_AUTO_URL | wxTE_RICH2 | wxWANTS_CHARS | wxVSCROLL,
                 wxDefaultValidator, "text"),
      m_conversation(presenter)
{
    // The typing style is set before any text exists, so the first characters typed take it.
    SetCurrentStyle(style);
    Bind(wxEVT_KEY_DOWN, &SessionEditor::OnKeyDown, this);
    Bind(wxEVT_TEXT, &SessionEditor::OnTextChanged, this);
    // Enter reaches the key handler first; this is for an Enter that comes
    // only as the control's own event.
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_conversation.SendInput(); });
    Bind(wxEVT_CONTEXT_MENU, &SessionEditor::OnContextMenu, this);
    // These menu commands call the same edit functions as the Ctrl shortcuts in OnKeyDown.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, wxID_SELECTALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(); }, wxID_COPY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Cut(); }, wxID_CUT);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Paste(); }, wxID_PASTE);
    Bind(wxEVT_MENU, &SessionEditor::OnChangeFont, this, IdChangeFont());
    Bind(wxEVT_MENU, &SessionEditor::OnSendFile, this, IdSendFile());
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_conversation.InsertEmoticon(); }, IdInsertEmoticon());
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_conversation.SendNudge(); }, IdSendNudge());
}

void SessionEditor::SetCurrentStyle(const wxTextAttr& style)
{
    m_style = style;
    SetDefaultStyle(m_style);
}

void SessionEditor::UseStyle(const wxTextAttr& style)
{
    SetCurrentStyle(style);
    // Restyles everything already typed, from position 0 to the end.
    SetStyle(0, GetLastPosition(), style);
}

void SessionEditor::ClearWithoutEvent()
{
    // ChangeValue sends no wxEVT_TEXT, so the presenter is not told that the input changed. The
    // default style is set again after the control is emptied.
    ChangeValue(wxEmptyString);
    SetDefaultStyle(m_style);
}

void SessionEditor::OnKeyDown(wxKeyEvent& event)
{
    // The input is read-only. The event is not skipped, so no key gets default handling.
    if (!IsEditable())
        return;
    const int key = event.GetKeyCode();
    const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    // Ctrl together with Alt falls through, so such combinations type as usual.
    if (event.ControlDown() && !event.AltDown()) {
        switch (key) {
        case 'A': SelectAll(); return;
        case 'C': Copy(); return;
        case 'V': Paste(); return;
        case 'X': Cut(); return;
        case 'Y': Redo(); return;
        case 'Z': Undo(); return;
        default: break;
        }
    }
    if (enter && event.ShiftDown()) {
        // The newline is written by hand because the key is not skipped; the typing style is then
        // set again.
        WriteText("\n");
        SetDefaultStyle(m_style);
        return;
    }
    if (enter) {
        // Not skipped, so no newline enters the text.
        m_conversation.SendInput();
        return;
    }
    event.Skip();
}

void SessionEditor::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
    m_conversation.OnInputChanged();
}

wxMenu* SessionEditor::CreateContextMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(wxID_SELECTALL, _("Select &All"));
    menu->Append(wxID_COPY, _("&Copy"));
    menu->Append(wxID_CUT, _("Cu&t"));
    menu->Append(wxID_PASTE, _("&Paste"));
    menu->AppendSeparator();
    menu->Append(IdChangeFont(), _(L"Change F&ont…"));
    menu->Append(IdInsertEmoticon(), _(L"Insert &Emoticon…"));
    menu->AppendSeparator();
    menu->Append(IdSendFile(), _(L"Send &File…"));
    menu->Append(IdSendNudge(), _("Send a &Nudge"));
    // Font and file depend on reaching the partner, the emoticon item only on the input being
    // editable, and the nudge on the presenter's own check.
    const bool reachable = m_conversation.CanReachPartner();
    menu->Enable(IdChangeFont(), reachable);
    menu->Enable(IdSendFile(), reachable);
    menu->Enable(IdInsertEmoticon(), IsEditable());
    menu->Enable(IdSendNudge(), m_conversation.CanNudge());
    return menu;
}

void SessionEditor::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint where = event.GetPosition();
    where = where == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(where);
    std::unique_ptr<wxMenu> menu(CreateContextMenu());
    // The menu is owned here and deleted when PopupMenu returns.
    PopupMenu(menu.get(), where);
}

void SessionEditor::OnChangeFont(wxCommandEvent&)
{
    // Hands the presenter the current font and colour, converted by MakeFontSpec and
    // MakeTextColour.
    m_conversation.ChangeFont(MakeFontSpec(m_style.GetFont()), MakeTextColour(m_style.GetTextColour()));
}

void SessionEditor::OnSendFile(wxCommandEvent&)
{
    m_conversation.SendFile();
}
