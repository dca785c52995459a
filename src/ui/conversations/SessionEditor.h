#pragma once
// The input box of a conversation tab: Enter sends, Shift+Enter starts a
// new line, Ctrl+A/C/V/X/Y/Z edit; typing tells the other side; the
// context menu edits, changes the font and sends a file. Everything typed
// takes the user's chat font and colour.
//
// Thread: GUI.
#include "ui/conversations/NotebookCtrl.h"

#include <wx/textctrl.h>

#include <functional>

class SessionPanel;
class wxFontData;

class SessionEditor : public wxTextCtrl
{
public:
    SessionEditor(wxWindow* parent, wxWindowID id, SessionPanel& owner);

    // The style typed text takes (colour on white, font).
    const wxTextAttr& GetCurrentStyle() const { return m_style; }
    // Makes the style the one typed text takes from now on.
    void SetCurrentStyle(const wxTextAttr& style);
    // The input box empty again, without a change event.
    void ClearWithoutEvent();

    // The context menu (the caller owns it); "Change Font" and "Send File"
    // only when the conversation can reach its partner.
    wxMenu* CreateContextMenu() const;
    static int IdChangeFont();
    static int IdSendFile();

    // ---- for tests: the dialogs' answers ----
    // Fills the font data and returns true for OK.
    using FontChooser = std::function<bool(wxFontData& data)>;
    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }
    void SetMenuPresenter(NotebookCtrl::MenuPresenter presenter) { m_presenter = std::move(presenter); }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnChangeFont(wxCommandEvent& event);
    void OnSendFile(wxCommandEvent& event);

    SessionPanel& m_owner;
    wxTextAttr m_style;
    FontChooser m_fontChooser;
    NotebookCtrl::MenuPresenter m_presenter;
};
