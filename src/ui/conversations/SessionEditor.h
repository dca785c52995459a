#pragma once
// The input box of a conversation tab: Enter sends, Shift+Enter starts a
// new line, Ctrl+A/C/V/X/Y/Z edit; typing tells the other side; the
// context menu edits, changes the font, inserts an emoticon, sends a file
// and a nudge. Everything typed takes the user's chat font and colour. It
// reports Enter, changes and the menu's choices to the tab's presenter.
//
// Thread: GUI.
#include <wx/textctrl.h>

class ConversationPresenter;

class SessionEditor : public wxTextCtrl
{
public:
    // `style`: what typed text takes at first.
    SessionEditor(wxWindow* parent, wxWindowID id, ConversationPresenter& presenter, const wxTextAttr& style);

    // The style typed text takes (colour on white, font).
    const wxTextAttr& GetCurrentStyle() const { return m_style; }
    // Makes the style the one typed text takes from now on.
    void SetCurrentStyle(const wxTextAttr& style);
    // Makes the style the one typed text takes, the whole input too.
    void UseStyle(const wxTextAttr& style);
    // The input box empty again, without a change event.
    void ClearWithoutEvent();

    // The context menu (the caller owns it); "Change Font" and "Send File"
    // only when the conversation can reach its partner.
    wxMenu* CreateContextMenu() const;
    static int IdChangeFont();
    static int IdSendFile();
    static int IdInsertEmoticon();
    static int IdSendNudge();

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnChangeFont(wxCommandEvent& event);
    void OnSendFile(wxCommandEvent& event);

    ConversationPresenter& m_conversation;
    wxTextAttr m_style;
};
