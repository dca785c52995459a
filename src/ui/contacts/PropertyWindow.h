#pragma once
// The small caption-less popup beside the contact tree with a contact's
// friendly name, status in words and address. Web addresses in the text
// open in the desktop's browser on a left click. It edits nothing and
// never updates itself; the tree deletes it on its next click.
//
// Thread: GUI.
#include <wx/dialog.h>

class MsnContact;
class wxTextCtrl;
class wxTextUrlEvent;

class PropertyWindow : public wxDialog
{
public:
    // Builds, sizes, places (at `position`, screen coordinates) and shows
    // the popup, then gives the focus back to the parent.
    PropertyWindow(wxWindow* parent, const wxPoint& position, const MsnContact& contact);

    wxTextCtrl* GetText() const { return m_text; }

private:
    void OnLink(wxTextUrlEvent& event);

    wxTextCtrl* m_text = nullptr;
};
