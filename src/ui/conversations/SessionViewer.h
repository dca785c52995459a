#pragma once
// The transcript of a conversation: a read-only rich-text control. Ctrl+A
// selects everything, Ctrl+C copies; its context menu offers the same.
//
// Thread: GUI.
#include "ui/conversations/NotebookCtrl.h"

#include <wx/richtext/richtextctrl.h>

class SessionViewer : public wxRichTextCtrl
{
public:
    SessionViewer(wxWindow* parent, wxWindowID id);

    // The context menu (the caller owns it).
    wxMenu* CreateContextMenu() const;
    void SetMenuPresenter(NotebookCtrl::MenuPresenter presenter) { m_presenter = std::move(presenter); }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    NotebookCtrl::MenuPresenter m_presenter;
};
