#pragma once
// The contact card: a small caption-less popup beside the contact tree with
// a contact's display picture, friendly name, status in words and address, in the theme's
// window colours with a margin. Web addresses in the text open in the
// desktop's browser on a left click. It edits nothing and never updates
// itself; it tells its owner (the tree) when the pointer leaves it, and the
// owner closes it then, on any click, on Escape or when the pointer leaves
// the contact's row.
//
// Thread: GUI.
#include <wx/dialog.h>

class MsnContact;
class wxStaticBitmap;
class wxTextCtrl;
class wxTextUrlEvent;

class ContactCardOwner
{
public:
    virtual ~ContactCardOwner() = default;
    // The pointer left the card (and is not over it).
    virtual void OnContactCardLeft() = 0;
};

class PropertyWindow : public wxDialog
{
public:
    // Builds, sizes, places (at `position`, screen coordinates) and shows
    // the popup, then gives the focus back to the parent.
    PropertyWindow(wxWindow* parent, ContactCardOwner& owner, const wxPoint& position, const MsnContact& contact,
                   const wxBitmap& picture);

    wxTextCtrl* GetText() const { return m_text; }
    wxStaticBitmap* GetPicture() const { return m_picture; }

private:
    void OnLink(wxTextUrlEvent& event);
    void OnLeave(wxMouseEvent& event);

    ContactCardOwner& m_owner;
    wxTextCtrl* m_text = nullptr;
    wxStaticBitmap* m_picture = nullptr;
};
