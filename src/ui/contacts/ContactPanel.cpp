#include "ui/contacts/ContactPanel.h"

#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactPanelLogic.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/ContactTreeLogic.h"
#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"

#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

namespace {

struct PanelIds
{
    wxWindowID statusLink = wxIdManager::ReserveId();
    wxWindowID searchBox = wxIdManager::ReserveId();
    wxWindowID contactTree = wxIdManager::ReserveId();
    wxWindowID searchTree = wxIdManager::ReserveId();
    wxWindowID options = wxIdManager::ReserveId();
    wxWindowID signOut = wxIdManager::ReserveId();
};

const PanelIds& Ids()
{
    static const PanelIds ids;
    return ids;
}

constexpr wxWindowID kPanelId = 5555;

} // namespace

ContactPanel::ContactPanel(wxWindow* parent, MsnMessenger& engine, ContactListOwner& owner)
    : wxPanel(parent, kPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_engine(engine), m_presenter(engine, *this, owner)
{
    const PanelIds& ids = Ids();
    m_picture = new wxStaticBitmap(this, wxID_ANY, PictureImages::Get().Default(picture::kPanelSide),
                                   wxDefaultPosition, wxSize(picture::kPanelSide, picture::kPanelSide), 0,
                                   "staticBitmap");
    // The toolkit's own link control under GTK ignores the colours and
    // shows its address as a tooltip; this one only reports the click.
    m_statusLink = new wxGenericHyperlinkCtrl(this, ids.statusLink, "test", "url", wxDefaultPosition,
                                              wxDefaultSize, wxNO_BORDER | wxHL_ALIGN_LEFT, "hyperlink");
    m_statusLink->UnsetToolTip();
    m_statusLink->SetFont(m_statusLink->GetFont().Bold());
    m_statusLink->SetNormalColour(*wxBLACK);
    m_statusLink->SetVisitedColour(*wxBLACK);

    m_searchBox = new wxTextCtrl(this, ids.searchBox, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxWANTS_CHARS | wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    m_contactTree = new ContactTreeCtrl(this, ids.contactTree, engine, owner);
    m_searchTree = new ContactTreeCtrl(this, ids.searchTree, engine, owner);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(m_picture, 0, wxALL, 1);
    auto* nameColumn = new wxBoxSizer(wxVERTICAL);
    nameColumn->Add(m_statusLink, 0, wxEXPAND | wxALL, 1);
    header->Add(nameColumn, 1, wxALL, 1);
    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(m_searchBox, 1, wxEXPAND | wxALL, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(header, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    sizer->Add(searchRow, 0, wxEXPAND | wxALL, 0);
    sizer->Add(m_contactTree, 1, wxEXPAND);
    sizer->Add(m_searchTree, 1, wxEXPAND);
    SetSizer(sizer);
    m_searchTree->Hide();

    Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { m_presenter.OnStatusLinkClicked(); }, ids.statusLink);
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        m_presenter.OnStatusChosen(contactpanel::StatusIndexOfMenuId(event.GetId()));
    }, contactpanel::kFirstStatusId, contactpanel::kFirstStatusId + PresenceStatus::Count - 1);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_presenter.OnOptionsChosen(); }, ids.options);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_presenter.OnSignOutChosen(); }, ids.signOut);
    Bind(wxEVT_TEXT, &ContactPanel::OnSearch, this, ids.searchBox);
    m_searchBox->Bind(wxEVT_SET_FOCUS, &ContactPanel::OnSearchFocus, this);
    m_searchBox->Bind(wxEVT_KILL_FOCUS, &ContactPanel::OnSearchBlur, this);

    RefreshTexts();
    ShowOwnPicture();
}

ContactPanel::~ContactPanel() = default;

void ContactPanel::ShowOwnPicture()
{
    const wxString path = picture::OwnPicturePath(m_engine);
    m_picture->SetBitmap(path.empty() ? PictureImages::Get().Default(picture::kPanelSide)
                                      : picture::ScaledPicture(path, picture::kPanelSide));
}

void ContactPanel::ShowContactPictures(bool show)
{
    if (m_contactTree->ShowsPictures() != show)
        m_contactTree->SetShowPictures(show);
    if (m_searchTree->ShowsPictures() != show)
        m_searchTree->SetShowPictures(show);
}

void ContactPanel::ShowContactPicture(const MsnContact& contact)
{
    m_contactTree->ShowContactPicture(contact);
    if (Searching())
        m_searchTree->ShowContactPicture(contact);
}

bool ContactPanel::Searching() const
{
    return !m_contactTree->IsShown();
}

void ContactPanel::UpdateStatusLink()
{
    m_statusLink->SetLabel(contactpanel::StatusLinkLabel(m_displayName, m_statusIndex));
    m_statusLink->Refresh();
    Layout();
}

void ContactPanel::ShowOwnName(const wxString& name)
{
    m_displayName = name;
    UpdateStatusLink();
}

void ContactPanel::ShowOwnStatus(const wxString& code)
{
    m_statusIndex = PresenceStatus::IndexOfCode(code);
    UpdateStatusLink();
}

void ContactPanel::BuildStatusMenu()
{
    m_statusMenu = std::make_unique<wxMenu>();
    for (int i = 0; i < PresenceStatus::Count; ++i)
        m_statusMenu->AppendRadioItem(contactpanel::kFirstStatusId + i, PresenceStatus::GetDisplayNameAt(i));
    m_statusMenu->AppendSeparator();
    m_statusMenu->Append(Ids().options, _(L"&Options…"));
    m_statusMenu->AppendSeparator();
    m_statusMenu->Append(Ids().signOut, _("Sign &Out"));
    if (m_statusIndex >= 0)
        m_statusMenu->Check(contactpanel::kFirstStatusId + m_statusIndex, true);
}

void ContactPanel::RefreshTexts()
{
    UpdateStatusLink();
    BuildStatusMenu();
    if (!Searching())
        ShowSearchHint(FindFocus() != m_searchBox);
}

void ContactPanel::ShowSearchHint(bool hint)
{
    // Set without a change event: only typing searches.
    m_searchBox->SetForegroundColour(hint ? *wxLIGHT_GREY : *wxBLACK);
    m_searchBox->SetBackgroundColour(*wxWHITE);
    m_searchBox->ChangeValue(hint ? _("Search Contact...") : wxString());
}

void ContactPanel::PopUpStatusMenu()
{
    PopupMenu(m_statusMenu.get(), ScreenToClient(wxGetMousePosition()));
}

void ContactPanel::ShowChosenStatus(const wxString& code)
{
    const int index = PresenceStatus::IndexOfCode(code);
    if (index >= 0)
        m_statusMenu->Check(contactpanel::kFirstStatusId + index, true);
    ShowOwnStatus(code);
}

bool ContactPanel::HandleKey(const wxKeyEvent& event)
{
    const wxWindow* focus = FindFocus();
    return m_presenter.OnKey(event.GetKeyCode(), event.ShiftDown(), event.ControlDown() || event.RawControlDown(),
                             event.AltDown(), focus && IsDescendant(const_cast<wxWindow*>(focus)));
}

void ContactPanel::FocusSearch()
{
    m_searchBox->SetFocus();
    m_searchBox->SelectAll();
}

bool ContactPanel::CloseContactCard()
{
    const bool closed = m_contactTree->ClosePopup();
    return m_searchTree->ClosePopup() || closed;
}

bool ContactPanel::ClearSearch()
{
    if (!Searching())
        return false;
    const bool inBox = FindFocus() == m_searchBox;
    m_searchBox->SetValue(wxString());
    if (!inBox) {
        m_contactTree->SetFocus();
        ShowSearchHint(true);
    }
    return true;
}

void ContactPanel::OnSearch(wxCommandEvent&)
{
    const wxString text = contacttree::SearchText(m_searchBox->GetValue());
    if (!text.empty()) {
        m_contactTree->ClosePopup();
        m_contactTree->Hide();
        m_searchTree->Show();
        m_searchTree->ShowSearchResults(text);
    } else {
        m_searchTree->Clear();
        m_searchTree->Hide();
        m_contactTree->Show();
    }
    Layout();
}

void ContactPanel::OnSearchFocus(wxFocusEvent& event)
{
    if (!Searching())
        ShowSearchHint(false);
    event.Skip();
}

void ContactPanel::OnSearchBlur(wxFocusEvent& event)
{
    if (!Searching())
        ShowSearchHint(true);
    event.Skip();
}
