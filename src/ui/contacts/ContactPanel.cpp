/*
 * Builds the list side of the signed-in page from wx controls and sends each gesture to a
 * ContactPanelPresenter, which calls back through the private ContactPanelView methods. The own
 * display name and status index are kept here and merged into the status link's label and into the
 * checked item of the status menu on every change. Search switches between two ContactTreeCtrl
 * instances in the same sizer: the full tree is hidden while the second tree shows the matches,
 * and Searching() reads only whether the full tree is shown. The own picture is redrawn when the
 * shared picture cache reports that its key has been decoded.
 */
#include "ui/contacts/ContactPanel.h"

#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactPanelLogic.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/ContactTreeLogic.h"
#include "ui/contacts/StatusMenu.h"
#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"

#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/srchctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/stdpaths.h>

namespace {

// Ids for the panel's own controls and menu items, taken from wx's id manager so they cannot clash
// with ids reserved elsewhere.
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
    // The function-local static reserves the ids once, on the first call to Ids(), and every panel
    // then shares the same ids.
    static const PanelIds ids;
    return ids;
}

constexpr wxWindowID kPanelId = 5555;

} // namespace

// The presenter receives *this as its view before any control exists. Its constructor only stores
// the references, and no gesture can reach it until the Bind calls further down.
ContactPanel::ContactPanel(wxWindow* parent, MsnMessenger& engine, ContactListOwner& owner)
    : wxPanel(parent, kPanelId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"),
      m_engine(engine), m_presenter(engine, *this, owner)
{
    const PanelIds& ids = Ids();
    // Starts with the default bitmap at the panel's size. ShowOwnPicture at the end of the
    // constructor replaces it.
    m_picture = new wxStaticBitmap(this, wxID_ANY, PictureImages::Get().Default(picture::kPanelSide),
                                   wxDefaultPosition, wxSize(picture::kPanelSide, picture::kPanelSide), 0,
                                   "staticBitmap");
    // The toolkit's own link control under GTK ignores the colours and
    // shows its address as a tooltip; this one only reports the click.
    m_statusLink = new wxGenericHyperlinkCtrl(this, ids.statusLink, "test", "url", wxDefaultPosition,
                                              wxDefaultSize, wxNO_BORDER | wxHL_ALIGN_LEFT, "hyperlink");
    m_statusLink->UnsetToolTip();
    // Bold stays on permanently. The focus handlers below add and remove only the underline.
    m_statusLink->SetFont(m_statusLink->GetFont().Bold());
    // The same colour for normal and visited, so the link keeps its look after the first click.
    m_statusLink->SetNormalColour(*wxBLACK);
    m_statusLink->SetVisitedColour(*wxBLACK);

    // wxTE_PROCESS_ENTER makes Enter raise wxEVT_TEXT_ENTER, which is bound below and goes to the
    // presenter.
    m_searchBox = new wxSearchCtrl(this, ids.searchBox, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER, wxDefaultValidator, "text");
    m_searchBox->ShowSearchButton(true);
    m_searchBox->ShowCancelButton(true);
    // wxST_NO_AUTORESIZE keeps the width the sizer gives the line (wxEXPAND), so the centred text
    // stays centred when the label changes.
    m_noMatch = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "noMatch");
    m_noMatch->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // Both trees are the same kind of control with the same engine and owner. Which one is visible
    // decides the panel's mode.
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
    // FromDIP scales the 8-pixel border to the display's DPI.
    sizer->Add(m_noMatch, 0, wxEXPAND | wxALL, FromDIP(8));
    // Both trees get proportion 1. Only one is shown at a time, so the visible tree takes all the
    // remaining height.
    sizer->Add(m_contactTree, 1, wxEXPAND);
    sizer->Add(m_searchTree, 1, wxEXPAND);
    SetSizer(sizer);
    // Starts in full-list mode. Searching() is false while the contact tree is shown.
    m_searchTree->Hide();
    m_noMatch->Hide();

    // The event is handled without Skip, so the hyperlink control does not run its default of
    // opening its address.
    Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) { m_presenter.OnStatusLinkClicked(); }, ids.statusLink);
    // Enter or Space on the focused link opens the menu as a click does;
    // the focused link is underlined.
    m_statusLink->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (!event.HasAnyModifiers() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE)) {
            // Set before the presenter opens the menu, so PopUpStatusMenu places the menu under
            // the link. PopUpStatusMenu clears the flag again.
            m_statusLinkKeyed = true;
            m_presenter.OnStatusLinkClicked();
            // Returns without Skip, so the key is not also handled by the link's default
            // processing.
            return;
        }
        // Any other key, or the same keys with a modifier (Tab, for example), keeps its normal
        // handling.
        event.Skip();
    });
    m_statusLink->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_statusLink->SetFont(m_statusLink->GetFont().Underlined());
        m_statusLink->Refresh();
        event.Skip();
    });
    m_statusLink->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Copies the current font and clears only the underline, so the bold set in the
        // constructor is kept.
        wxFont font = m_statusLink->GetFont();
        font.SetUnderlined(false);
        m_statusLink->SetFont(font);
        m_statusLink->Refresh();
        event.Skip();
    });
    // One handler covers the whole range of status item ids. StatusIndexOfMenuId turns an id back
    // into a table index: with kFirstStatusId 2000, id 2003 gives index 3.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        m_presenter.OnStatusChosen(contactpanel::StatusIndexOfMenuId(event.GetId()));
    }, contactpanel::kFirstStatusId, contactpanel::kFirstStatusId + PresenceStatus::Count - 1);
    // The options and sign-out items use the same Ids() values that BuildStatusMenu gives them.
    // The menu is popped up on the panel, so its events arrive here.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_presenter.OnOptionsChosen(); }, ids.options);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { m_presenter.OnSignOutChosen(); }, ids.signOut);
    // SetValue also raises wxEVT_TEXT, so clearing the box from ClearSearch or from the cancel
    // button reaches the presenter with empty text, and the full list comes back.
    m_searchBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_presenter.OnSearchChanged(m_searchBox->GetValue()); });
    // Enter talks to the first match; Down goes to the matches.
    m_searchBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_presenter.OnSearchKey(WXK_RETURN); });
    m_searchBox->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Down is consumed only when the presenter acted, which needs a match to be shown. With a
        // modifier, another key or no match, Skip lets the search box handle the key.
        if (event.HasAnyModifiers() || event.GetKeyCode() != WXK_DOWN || !m_presenter.OnSearchKey(WXK_DOWN))
            event.Skip();
    });
    // The clear button.
    m_searchBox->Bind(wxEVT_SEARCH_CANCEL, [this](wxCommandEvent&) { m_searchBox->SetValue(wxString()); });

    // The first call builds the status link's label and the status menu. PopUpStatusMenu depends
    // on m_statusMenu existing.
    RefreshTexts();
    ShowOwnPicture();
    // The handler compares against m_ownKey, which ShowOwnPicture has just set. An empty key never
    // matches, so arrivals are ignored while no own key is known.
    m_pictureArrivals = PictureImages::Get().Subscribe([this](const wxString& key) {
        if (!key.empty() && key == m_ownKey)
            ShowOwnPicture();
    });
}

// Defined in this file because members held by unique_ptr (wxMenu, PictureImages::Subscription)
// must be complete types where they are destroyed.
ContactPanel::~ContactPanel() = default;

void ContactPanel::ShowOwnPicture()
{
    const wxString path = picture::OwnPicturePath(m_engine);
    m_ownKey = picture::OwnPictureKey(m_engine);
    // The bitmap is looked up by the key set on the line above. When its decode finishes later,
    // the subscription in the constructor calls this method again.
    m_picture->SetBitmap(PictureImages::Get().Bitmap(m_ownKey, path, picture::kPanelSide));
}

void ContactPanel::ShowContactPictures(bool show)
{
    // Changed only when the setting differs, because SetShowPictures rebuilds the image list and
    // sets the image of every row again.
    if (m_contactTree->ShowsPictures() != show)
        m_contactTree->SetShowPictures(show);
    if (m_searchTree->ShowsPictures() != show)
        m_searchTree->SetShowPictures(show);
}

void ContactPanel::ShowContactPicture(const MsnContact& contact)
{
    m_contactTree->ShowContactPicture(contact);
    // The search tree has rows only while searching, because ShowFullList clears it. At any other
    // time there is nothing in it to update.
    if (Searching())
        m_searchTree->ShowContactPicture(contact);
}

bool ContactPanel::Searching() const
{
    // ShowMatches hides the full tree and ShowFullList shows it again, so its visibility is the
    // search mode.
    return !m_contactTree->IsShown();
}

void ContactPanel::UpdateStatusLink()
{
    // StatusLinkLabel shows the translated "Offline" when m_statusIndex is -1.
    m_statusLink->SetLabel(contactpanel::StatusLinkLabel(m_displayName, m_statusIndex));
    m_statusLink->Refresh();
    // On the first call, from RefreshTexts, the menu has not been built yet.
    if (m_statusMenu)
        CheckStatusItem(*m_statusMenu, contactpanel::kFirstStatusId, m_statusIndex);
    // The label's width changes with the name and status, so the header is laid out again.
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
    // A new menu replaces the old one, which the unique_ptr deletes, so every label follows the
    // current language. The check mark is taken from m_statusIndex.
    m_statusMenu = std::make_unique<wxMenu>();
    AppendStatusItems(*m_statusMenu, contactpanel::kFirstStatusId, m_statusIndex);
    m_statusMenu->AppendSeparator();
    // Access keys apart from the statuses' own.
    m_statusMenu->Append(Ids().options, _(L"Op&tions…"));
    m_statusMenu->AppendSeparator();
    m_statusMenu->Append(Ids().signOut, _("Sign O&ut"));
}

void ContactPanel::RefreshTexts()
{
    // Runs before BuildStatusMenu: on the first call no menu exists yet to check, and the new menu
    // takes its check directly from m_statusIndex.
    UpdateStatusLink();
    BuildStatusMenu();
    m_searchBox->SetDescriptiveText(_("Search contacts"));
    m_noMatch->SetLabel(contacttree::NoMatchText());
    // Only the full tree is refreshed. ShowContacts puts all matches directly under the root, so
    // the search tree never has an "other contacts" heading.
    m_contactTree->RefreshTexts();
    Layout();
}

void ContactPanel::PopUpStatusMenu()
{
    // Opened by a key: below the link; by a click: where the pointer is.
    const wxPoint at = m_statusLinkKeyed ? m_statusLink->GetRect().GetBottomLeft()
                                         : ScreenToClient(wxGetMousePosition());
    // Cleared on every opening, so the next mouse click places the menu at the pointer.
    m_statusLinkKeyed = false;
    // Popped up on the panel, so the menu's events reach the handlers bound in the constructor.
    PopupMenu(m_statusMenu.get(), at);
}

void ContactPanel::ShowChosenStatus(const wxString& code)
{
    // The chosen status appears at once. The engine has already been told by the presenter.
    ShowOwnStatus(code);
}

bool ContactPanel::HandleKey(const wxKeyEvent& event)
{
    // The focus may be elsewhere on the page. inList is true only when the focused window is
    // inside this panel, so Escape elsewhere on the page leaves the search alone.
    const wxWindow* focus = FindFocus();
    // RawControlDown is included so that the physical Control key also counts where ControlDown
    // reports a different key.
    return m_presenter.OnKey(event.GetKeyCode(), event.ShiftDown(), event.ControlDown() || event.RawControlDown(),
                             event.AltDown(), focus && IsDescendant(const_cast<wxWindow*>(focus)));
}

void ContactPanel::FocusSearch()
{
    m_searchBox->SetFocus();
    // SelectAll lets the next typing replace the previous search.
    m_searchBox->SelectAll();
}

bool ContactPanel::CloseContactCard()
{
    // The first result is kept in a variable so the second ClosePopup still runs when the first
    // returned true; a plain || would skip it.
    const bool closed = m_contactTree->ClosePopup();
    return m_searchTree->ClosePopup() || closed;
}

bool ContactPanel::ClearSearch()
{
    if (!Searching())
        return false;
    // Read before SetValue, because clearing the box hides the search tree (wxEVT_TEXT, then the
    // presenter, then ShowFullList). Focus left in the matches would then sit in a hidden tree, so
    // it moves to the full tree.
    const bool inBox = FindFocus() == m_searchBox;
    m_searchBox->SetValue(wxString());
    if (!inBox)
        m_contactTree->SetFocus();
    return true;
}

void ContactPanel::ShowFullList()
{
    // Cleared before hiding, so the search tree holds no rows while the full list is shown.
    m_searchTree->Clear();
    m_searchTree->Hide();
    m_noMatch->Hide();
    m_contactTree->Show();
    Layout();
}

void ContactPanel::ShowMatches(const std::vector<std::shared_ptr<MsnContact>>& matches, const wxString& noMatch)
{
    // Any card open over the full tree is closed before that tree is hidden.
    m_contactTree->ClosePopup();
    m_contactTree->Hide();
    m_searchTree->Show();
    m_searchTree->ShowContacts(matches);
    m_noMatch->SetLabel(noMatch);
    // The presenter passes an empty string when there are matches, so the line is shown only when
    // nothing matched.
    m_noMatch->Show(!noMatch.empty());
    Layout();
}

std::shared_ptr<MsnContact> ContactPanel::ChosenMatch() const
{
    // Null when not searching, so the presenter's Down and Enter handling does nothing then.
    return Searching() ? m_searchTree->SelectedOrFirstContact() : nullptr;
}

void ContactPanel::SelectFirstMatch()
{
    if (Searching())
        m_searchTree->SelectFirstContact();
}
