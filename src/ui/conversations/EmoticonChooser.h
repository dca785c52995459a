#pragma once
// The emoticon chooser of a conversation's input area: a small dialog
// with one picture button per emoticon (its name and shortcut as the
// tooltip), reached with the mouse or the keyboard (Tab and the arrow
// keys move, Enter or Space picks, Escape closes).
//
// Thread: GUI.
#include <wx/dialog.h>

#include <vector>

class wxBitmapButton;

class EmoticonChooser : public wxDialog
{
public:
    explicit EmoticonChooser(wxWindow* parent);

    // The index in Emoticons() of the one picked; -1 while none is.
    int GetChosen() const { return m_chosen; }
    const std::vector<wxBitmapButton*>& GetButtons() const { return m_buttons; }

private:
    void OnKey(wxKeyEvent& event);

    std::vector<wxBitmapButton*> m_buttons;
    int m_chosen = -1;
};
