#pragma once
// What a signed-in page shows in its left pane until the contact list view
// takes this place: the own display name and status with its icon.
//
// Thread: GUI.
#include <wx/panel.h>

class wxStaticBitmap;
class wxStaticText;

class ContactPanelPlaceholder : public wxPanel
{
public:
    explicit ContactPanelPlaceholder(wxWindow* parent);

    void ShowOwnName(const wxString& name);
    void ShowOwnStatus(const wxString& code);
    // After a language change: the status name.
    void RefreshTexts();

    wxString GetShownName() const;
    wxString GetShownStatus() const;

private:
    wxStaticText* m_name = nullptr;
    wxStaticBitmap* m_icon = nullptr;
    wxStaticText* m_status = nullptr;
    wxString m_statusCode;
};
