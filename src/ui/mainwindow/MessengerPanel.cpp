/*
 * Builds one account page: a splitter with the sign-in form on the left and, on the right, the
 * conversation notebook or a grey hint when no conversation is open. The page is the engine's
 * event sink, and its handlers turn each event into calls on these views, on the transfer and
 * added-you windows it makes on demand, and on the host for tab text, tab images, attention and
 * command states. Signing in builds a fresh contact panel beside the form and starts two
 * one-minute timers, ping and sweep. Signing out or a broken connection stops them and shows the
 * form again. Many handlers call Skip so the other handlers bound to the same event type also run.
 */
#include "ui/mainwindow/MessengerPanel.h"

#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/GlobalSettings.h"
#include "settings/AccountSettings.h"
#include "ui/contacts/ContactPanel.h"
#include "ui/contacts/ContactTreeCtrl.h"
#include "ui/contacts/ContactTreeUpdates.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/mainwindow/AppHost.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MessengerPageHost.h"
#include "ui/mainwindow/MessengerPanelLogic.h"
#include "ui/mainwindow/QuietWindow.h"
#include "ui/mainwindow/AddedYouWindow.h"
#include "ui/conversations/ConversationTransfers.h"
#include "ui/transfers/FileTransferWindow.h"

#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

namespace {

// One minute in milliseconds, the interval of both the ping and the sweep timer.
constexpr int kMinuteMilliseconds = 60 * 1000;

struct TimerIds
{
    // The two ids are reserved once per process and shared by every page. Each page's timers are
    // owned by that page, so their events reach only the page that made them.
    wxWindowID ping = wxIdManager::ReserveId();
    wxWindowID sweep = wxIdManager::ReserveId();
};

const TimerIds& GetTimerIds()
{
    // The function-local static reserves the ids on the first call, not at program start.
    static const TimerIds ids;
    return ids;
}

} // namespace

// What the conversation tabs ask before closing: the page's transfer
// window, while there is one; without it nothing is moving.
class MessengerPanel::PageTransfers : public ConversationTransfers
{
public:
    explicit PageTransfers(MessengerPanel& page) : m_page(page) {}

    bool HasActiveTransfers(const MsnSession& session) const override
    {
        // Each query answers false and each cancel does nothing while the page has no transfer
        // window.
        return Window() && Window()->HasActiveTransfers(&session);
    }
    bool HasAnyActiveTransfer() const override { return Window() && Window()->HasAnyActiveTransfer(); }
    bool HasActiveTransfersExcept(const MsnSession& session) const override
    {
        return Window() && Window()->HasActiveTransfersExcept(&session);
    }
    void CancelTransfers(const MsnSession& session) override
    {
        if (Window())
            Window()->CancelTransfers(&session);
    }
    void CancelAllTransfers() override
    {
        if (Window())
            Window()->CancelAllTransfers();
    }
    void CancelTransfersExcept(const MsnSession& session) override
    {
        if (Window())
            Window()->CancelTransfersExcept(&session);
    }

private:
    // Looked up on every call, because the window is made later and stays null until then.
    FileTransferWindow* Window() const { return m_page.GetTransferWindow(); }

    MessengerPanel& m_page;
};

MessengerPanel::MessengerPanel(wxWindow* notebook, MessengerPageHost& host)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_host(host), m_engine(std::make_unique<MsnMessenger>()), m_clock(mainframe::WallClockSeconds())
{
    // The engine delivers its events to this page. The destructor clears the sink before resetting
    // the engine.
    m_engine->SetEventSink(this);
    // Sign-offs go to the host's shared store, so this engine does not wait for a server when
    // signing out or being deleted.
    m_engine->ShareClosingConnections(host.GetClosingConnections());

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(600, 600),
                                      wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);

    m_leftPane = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    AppHost* app = GetAppHost();
    // Without an AppHost the form gets no secret store (null).
    m_login = new LoginPanel(m_leftPane, *m_engine, *this, app ? app->GetSecretStore() : nullptr);
    leftSizer->Add(m_login, 1, wxEXPAND);
    m_leftPane->SetSizer(leftSizer);
    // The form starts with the address from the global settings, when there are settings.
    if (const GlobalSettings* settings = GlobalSettings::Get())
        m_login->SetAddress(settings->GetUser());

    // The conversations, or a line saying how to start one while there is
    // none.
    m_rightPane = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    m_conversations = new SessionNotebook(m_rightPane, *m_engine);
    m_emptyHint = new wxStaticText(m_rightPane, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
    m_emptyHint->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    rightSizer->Add(m_conversations, 1, wxEXPAND);
    // The stretch spacers at sizer indexes 1 and 3 centre the hint (index 2) vertically.
    // ShowConversationsOrHint shows them only while the hint is shown.
    rightSizer->AddStretchSpacer();
    rightSizer->Add(m_emptyHint, 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, FromDIP(12));
    rightSizer->AddStretchSpacer();
    m_rightPane->SetSizer(rightSizer);
    // Tabs come and go from many places; the area follows on idle time.
    m_rightPane->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        // Skip lets the rest of the idle handling go on. ShowConversationsOrHint returns at once
        // when nothing changed, so running it on every idle stays cheap.
        event.Skip();
        ShowConversationsOrHint();
    });
    // The page owns PageTransfers. The notebook holds only a raw pointer, which the destructor
    // clears first.
    m_pageTransfers = std::make_unique<PageTransfers>(*this);
    m_conversations->SetTransfers(m_pageTransfers.get());
    m_conversations->SetWindowShaker(&m_host);
    m_splitter->SetMinimumPaneSize(100);
    // The form needs its own width where the texts are long.
    const int sash = std::max(200, m_login->GetBestSize().GetWidth());
    m_splitter->SplitVertically(m_leftPane, m_rightPane, sash);
    ShowConversationsOrHint();

    // A char hook sees key presses before the focused child control does.
    Bind(wxEVT_CHAR_HOOK, &MessengerPanel::OnCharHook, this);
    Bind(EVT_MSN_SIGNED_IN, &MessengerPanel::OnSignedIn, this);
    Bind(EVT_MSN_CONNECT_FAILED, &MessengerPanel::OnSignInFailed, this);
    Bind(EVT_MSN_LOGIN_FAILED, &MessengerPanel::OnSignInFailed, this);
    Bind(EVT_MSN_CONNECTION_BROKEN, &MessengerPanel::OnConnectionBroken, this);
    // The wait before signing in again by itself, and the attempt starting.
    for (const auto& type : {EVT_MSN_RECONNECTING, EVT_MSN_RECONNECT_STARTED})
        Bind(type, [this](MsnEvent&) { m_login->UpdateState(); });
    Bind(EVT_MSN_OWN_STATUS_CHANGED, &MessengerPanel::OnOwnStatusChanged, this);
    Bind(EVT_MSN_OWN_NAME_CHANGED, &MessengerPanel::OnOwnNameChanged, this);
    Bind(EVT_MSN_ADDED_BY_CONTACT, &MessengerPanel::OnAddedByContact, this);
    Bind(EVT_MSN_TYPING, &MessengerPanel::OnTyping, this);
    Bind(EVT_MSN_MESSAGE_RECEIVED, &MessengerPanel::OnMessageReceived, this);
    Bind(EVT_MSN_FILE_INVITE_RECEIVED, &MessengerPanel::OnFileOfferReceived, this);
    // These conversation events go to the notebook, and the hint is updated. Skip lets
    // OnFileInvite and OnTransferEvent, bound to some of the same types, also run.
    for (const auto& type : {EVT_MSN_PARTICIPANT_JOINED, EVT_MSN_PARTICIPANT_LEFT, EVT_MSN_SESSION_READY,
                             EVT_MSN_MESSAGE_FAILED, EVT_MSN_FILE_INVITE_SENT, EVT_MSN_TRANSFER_COMPLETED,
                             EVT_MSN_TRANSFER_FAILED})
        Bind(type, [this](MsnEvent& event) {
            event.Skip();
            m_conversations->OnConversationEvent(event);
    ShowConversationsOrHint();
            ShowConversationsOrHint();
        });
    Bind(EVT_MSN_CONTACT_STATUS_CHANGED, [this](MsnEvent& event) {
        event.Skip();
        if (event.GetContact())
            m_conversations->OnContactStatusChanged(*event.GetContact());
    });
    Bind(EVT_MSN_NUDGE_RECEIVED, [this](MsnEvent& event) {
        // No Skip here: the nudge is shown in its tab, and the host is asked for attention, which
        // may shake the window.
        m_conversations->ShowNudge(event);
        ShowConversationsOrHint();
        m_host.RequestAttention();
    });
    Bind(EVT_MSN_CONTACT_PICTURE_CHANGED, [this](MsnEvent& event) {
        event.Skip();
        if (event.GetContact())
            ShowContactPicture(*event.GetContact());
    });
    // A picture fetched (or found in the cache) for a contact.
    Bind(EVT_MSN_PICTURE, [this](MsnEvent& event) {
        event.Skip();
        std::shared_ptr<MsnContact> contact = event.GetContact();
        // When the event names no contact, its string is looked up as an address in the contact
        // list. With no list or no match, nothing is shown.
        if (!contact && m_engine->GetContactList())
            contact = m_engine->GetContactList()->FindContact(event.GetString());
        if (contact)
            ShowContactPicture(*contact);
    });
    Bind(EVT_MSN_OWN_PICTURE_CHANGED, [this](MsnEvent& event) {
        event.Skip();
        ShowOwnPicture();
    });
    Bind(EVT_MSN_CONTACT_NAME_CHANGED, [this](MsnEvent& event) {
        event.Skip();
        if (event.GetContact())
            m_conversations->OnContactNameChanged(*event.GetContact());
    });
    for (const auto& type : {EVT_MSN_FILE_INVITE_SENT, EVT_MSN_FILE_INVITE_RECEIVED})
        Bind(type, &MessengerPanel::OnFileInvite, this);
    for (const auto& type : {EVT_MSN_TRANSFER_STARTED, EVT_MSN_TRANSFER_PROGRESS, EVT_MSN_TRANSFER_COMPLETED,
                             EVT_MSN_TRANSFER_FAILED})
        Bind(type, &MessengerPanel::OnTransferEvent, this);
    // Groups open as the user left them. Bound before the list's own
    // handlers, so it runs after the tree was rebuilt.
    Bind(EVT_MSN_CONTACT_LIST_READY, [this](MsnEvent& event) {
        event.Skip();
        RestoreOpenGroups();
    });
    ForwardContactListEvents(*this, [this] { return m_contacts ? m_contacts->GetContactTree() : nullptr; });

    const TimerIds& ids = GetTimerIds();
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The timers exist only while signed in; this check also skips a tick that arrives after a
        // sign-out. The ping is stamped with the page's clock in seconds.
        if (m_engine->IsSignedIn())
            m_engine->Ping(m_clock());
    }, ids.ping);
    // Sweeps every conversation. SetClock feeds these sessions a clock in milliseconds.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_engine->GetSessions().SweepAll(); }, ids.sweep);
    // Conversation tab changes stay inside the page.
    m_conversations->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        // After the toolkit is done with the click or key that changed the
        // tab (a click on a tab would keep the keyboard in the tab strip).
        CallAfter([this] { FocusCurrent(); });
    });
}

MessengerPanel::~MessengerPanel()
{
    // The notebook stops asking PageTransfers before its tabs close. The transfer window loses the
    // engine before it is destroyed. The sink is cleared before the engine goes, so no event
    // reaches a page being torn down.
    m_conversations->SetTransfers(nullptr);
    m_conversations->CloseAllWithoutAsking();
    StopTimers();
    if (m_transferWindow) {
        m_transferWindow->DetachEngine();
        m_transferWindow->Destroy();
    }
    m_engine->SetEventSink(nullptr);
    m_engine.reset();
    m_host.PageClosing();
}

namespace {

// The settings' key of a group item: its id, or a name no group id takes
// for the heading of the contacts in no group.
wxString GroupSettingsKey(const MsnTreeData& data)
{
    return data.IsOtherHeading() ? wxString(wxT("(none)")) : data.GetKey();
}

} // namespace

void MessengerPanel::RestoreOpenGroups()
{
    ContactTreeCtrl* tree = m_contacts ? m_contacts->GetContactTree() : nullptr;
    AccountSettings* settings = m_engine->GetAccountSettings();
    if (!tree || !settings)
        return;
    // Every group open, except those the user closed.
    const std::set<wxString> closed = settings->GetClosedGroups();
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = tree->GetRootItem();
    // Set while the loop runs, so the expand and collapse events it causes are not written back to
    // the settings by KeepGroupOpen.
    m_restoringGroups = true;
    // Only the root's direct children are visited. Items without data, contacts, and groups with
    // no children are left alone. Example: a closed set holding "(none)" collapses the heading of
    // contacts in no group.
    for (wxTreeItemId item = tree->GetFirstChild(root, cookie); item.IsOk(); item = tree->GetNextChild(root, cookie)) {
        const MsnTreeData* data = tree->GetData(item);
        if (!data || data->IsContact() || !tree->ItemHasChildren(item))
            continue;
        if (closed.count(GroupSettingsKey(*data)))
            tree->Collapse(item);
        else
            tree->Expand(item);
    }
    m_restoringGroups = false;
}

void MessengerPanel::KeepGroupOpen(const wxTreeItemId& item, bool open)
{
    ContactTreeCtrl* contacts = m_contacts ? m_contacts->GetContactTree() : nullptr;
    AccountSettings* settings = m_engine->GetAccountSettings();
    // Nothing is stored while groups are being restored, without a tree or settings, or for an
    // invalid item.
    if (m_restoringGroups || !contacts || !settings || !item.IsOk())
        return;
    const MsnTreeData* data = contacts->GetData(item);
    // Contacts and items whose key is empty are not stored.
    if (data && !data->IsContact() && !GroupSettingsKey(*data).empty())
        settings->SetGroupOpen(GroupSettingsKey(*data), open);
}

int MessengerPanel::GetSplitterPosition() const
{
    return m_splitter->GetSashPosition();
}

void MessengerPanel::SetSplitterPosition(int position)
{
    // Example: a saved position of 150 with a form 220 wide puts the sash at 220.
    m_splitter->SetSashPosition(std::max(position, m_login->GetBestSize().GetWidth()));
}

bool MessengerPanel::IsCurrentPage() const
{
    return m_host.IsCurrentPage(*this);
}

void MessengerPanel::SetPageImage(int image)
{
    m_host.SetPageImage(*this, image);
}

void MessengerPanel::SetPageText(const wxString& text)
{
    m_host.SetPageText(*this, text);
}

void MessengerPanel::SetClock(mainframe::SecondsClock clock)
{
    m_clock = clock;
    // Conversations count in milliseconds.
    m_engine->GetSessions().SetClock([clock] { return clock() * 1000; });
}

void MessengerPanel::StopTimers()
{
    // Resetting destroys each timer, which also stops it; later calls find null.
    m_pingTimer.reset();
    m_sweepTimer.reset();
}

void MessengerPanel::SignOut()
{
    m_engine->SignOut();
    ShowSignedOut();
}

void MessengerPanel::ShowSignedOut()
{
    // MessengerPanelLogic decides from the engine's state whether the form or the contact panel
    // shows. Both are hidden or shown together, and the pane is laid out again.
    ShowFormOrList();
    StopTimers();
    // Nobody's presence is known while signed out.
    m_conversations->RefreshTabs();
    SetPageImage(messengerpage::SignedOutImage());
    m_host.UpdateCommandStates();
    m_host.UpdateIcons();
}

void MessengerPanel::ShowFormOrList()
{
    const bool form = messengerpage::ShowsSignInForm(m_engine->GetState());
    if (m_contacts)
        m_contacts->Show(!form);
    m_login->Show(form);
    if (form) {
        // The form's server fields and enabled state are refreshed each time it comes back.
        m_login->RefreshServerFields();
        m_login->UpdateState();
    }
    m_leftPane->Layout();
}

const wxStaticText* MessengerPanel::GetEmptyConversationsHint() const
{
    // Null while the hint is hidden, that is, while conversations are open.
    return m_emptyHint->IsShown() ? m_emptyHint : nullptr;
}

void MessengerPanel::ShowConversationsOrHint()
{
    const bool empty = m_conversations->GetPageCount() == 0;
    const wxString hint = messengerpage::EmptyConversationsHint(m_engine->IsSignedIn());
    // Returns early unless the visibility, the hint's text or the pane's width changed. The width
    // counts because the wrapping depends on it.
    if (empty == m_emptyHint->IsShown() && m_emptyHint->GetLabel() == hint && m_hintWidth == m_rightPane->GetClientSize().x)
        return;
    m_conversations->Show(!empty);
    m_emptyHint->Show(empty);
    m_hintWidth = m_rightPane->GetClientSize().x;
    m_emptyHint->SetLabel(hint);
    // Wraps 24 DIPs inside the pane, but never narrower than 120 DIPs. Example at 100% scale: a
    // width of 400 wraps at 376, and a width of 100 wraps at 120.
    m_emptyHint->Wrap(std::max(FromDIP(120), m_hintWidth - FromDIP(24)));
    // Indexes 1 and 3 are the stretch spacers around the hint; the conversations take all the room
    // when they are shown.
    m_rightPane->GetSizer()->Show(static_cast<size_t>(1), empty);
    m_rightPane->GetSizer()->Show(static_cast<size_t>(3), empty);
    m_rightPane->Layout();
}

size_t MessengerPanel::CountConversations() const
{
    return m_conversations->GetPageCount();
}

void MessengerPanel::OnCharHook(wxKeyEvent& event)
{
    // The page's keys, whichever of its controls has the focus.
    if (m_conversations->HandleTabKey(event))
        return;
    if (m_contacts && m_contacts->IsShown() && m_contacts->HandleKey(event))
        return;
    event.Skip();
}

void MessengerPanel::FocusCurrent()
{
    // With the form shown, the focus goes to its first empty field. Otherwise it goes to the
    // editor of the tab in front. With no tab, the focus stays where it is.
    if (m_login->IsShown())
        m_login->FocusFirstEmpty();
    else if (SessionPanel* tab = m_conversations->GetCurrentTab())
        tab->GetEditor()->SetFocus();
}

SessionPanel* MessengerPanel::OpenConversation(const wxString& address)
{
    SessionPanel* tab = m_conversations->OpenConversation(address);
    ShowConversationsOrHint();
    FocusCurrent();
    return tab;
}

SessionPanel* MessengerPanel::ShowConversation(const std::shared_ptr<MsnSession>& session)
{
    SessionPanel* tab = m_conversations->ShowConversation(session);
    ShowConversationsOrHint();
    FocusCurrent();
    return tab;
}

SessionPanel* MessengerPanel::FindTab(const MsnSession* session) const
{
    return m_conversations->FindTab(session);
}

ConversationPresenter* MessengerPanel::OpenConversationWith(const wxString& address)
{
    SessionPanel* tab = OpenConversation(address);
    return tab ? &tab->GetPresenter() : nullptr;
}

void MessengerPanel::ShowOptions()
{
    m_host.ShowOptions();
}

void MessengerPanel::RequestSignOut()
{
    // The gesture came from the list this hides.
    CallAfter([this] { SignOut(); });
}

std::shared_ptr<MsnSession> MessengerPanel::GetCurrentConversation() const
{
    SessionPanel* tab = m_conversations->GetCurrentTab();
    // A detached session gives null. shared_from_this needs the session to be owned by a
    // shared_ptr.
    if (!tab || tab->GetSession().IsDetached())
        return nullptr;
    return tab->GetSession().shared_from_this();
}

void MessengerPanel::OpenTransferWindow()
{
    MakeTransferWindow();
    m_transferWindow->Show();
    m_transferWindow->Raise();
}

void MessengerPanel::MakeTransferWindow()
{
    // Made once and kept until the destructor destroys it. Later offers reuse the same window.
    if (!m_transferWindow)
        m_transferWindow = new FileTransferWindow(this, *m_engine);
}

void MessengerPanel::RefreshTexts()
{
    m_login->RefreshTexts();
    if (m_contacts)
        m_contacts->RefreshTexts();
    m_conversations->RefreshTexts();
    if (m_transferWindow)
        m_transferWindow->RefreshTexts();
    if (m_addedYou)
        m_addedYou->RefreshTexts();
    // The page keeps its account text while signed in or waiting to reconnect. MessengerPanelLogic
    // picks the text from that and the current tab text.
    const bool keepsAccount = m_engine->IsSignedIn() || m_engine->IsReconnectPending();
    SetPageText(messengerpage::PageTextAfterLanguageChange(keepsAccount, m_host.GetPageText(*this)));
    m_leftPane->Layout();
}

void MessengerPanel::OnSignedIn(MsnEvent& event)
{
    const TimerIds& ids = GetTimerIds();
    // Each sign-in makes new timers. Assigning to the unique_ptrs destroys any earlier ones.
    m_pingTimer = std::make_unique<wxTimer>(this, ids.ping);
    m_sweepTimer = std::make_unique<wxTimer>(this, ids.sweep);
    m_pingTimer->Start(kMinuteMilliseconds);
    m_sweepTimer->Start(kMinuteMilliseconds);

    m_login->OnSignedIn();
    // Each sign-in replaces the contact panel. The new one is added to the sizer after the form,
    // which ShowFormOrList then hides.
    if (m_contacts)
        m_contacts->Destroy();
    m_contacts = new ContactPanel(m_leftPane, *m_engine, *this);
    m_leftPane->GetSizer()->Add(m_contacts, 1, wxEXPAND);
    // The tree's own handlers run after these.
    for (const auto& type : {wxEVT_TREE_ITEM_EXPANDED, wxEVT_TREE_ITEM_COLLAPSED})
        m_contacts->GetContactTree()->Bind(type, [this](wxTreeEvent& event) {
            // Skip lets the tree's own handlers run too. KeepGroupOpen ignores these events while
            // RestoreOpenGroups is running.
            event.Skip();
            KeepGroupOpen(event.GetItem(), event.GetEventType() == wxEVT_TREE_ITEM_EXPANDED);
        });
    ShowFormOrList();

    const std::shared_ptr<MsnContact>& own = event.GetContact();
    // Without the own contact, the account name stands in for the name and the tab text, and the
    // status is empty.
    m_contacts->ShowOwnName(own ? own->GetLabel() : m_engine->GetAccount());
    m_contacts->ShowOwnStatus(own ? own->GetStatus() : wxString());
    SetPageText(own ? own->GetAddress() : m_engine->GetAccount());
    m_host.UpdateCommandStates();
    m_host.UpdateIcons();
}

void MessengerPanel::ShowContactPicture(const MsnContact& contact)
{
    m_conversations->RefreshPictures(contact.GetAddress());
    if (m_contacts)
        m_contacts->ShowContactPicture(contact);
}

void MessengerPanel::ShowSettingsChanges()
{
    ShowOwnPicture();
    const AccountSettings* settings = m_engine->GetAccountSettings();
    if (m_contacts && settings)
        m_contacts->ShowContactPictures(settings->GetShowContactPictures());
}

void MessengerPanel::ShowOwnPicture()
{
    // An empty address refreshes the user's own picture in every tab.
    m_conversations->RefreshPictures(wxString());
    if (m_contacts)
        m_contacts->ShowOwnPicture();
}

void MessengerPanel::OnSignInFailed(MsnEvent&)
{
    m_login->ShowSignInFailure();
    m_conversations->RefreshTabs();
}

void MessengerPanel::OnConnectionBroken(MsnEvent&)
{
    m_login->UpdateState();
    ShowSignedOut();
}

void MessengerPanel::OnOwnStatusChanged(MsnEvent& event)
{
    if (m_contacts)
        m_contacts->ShowOwnStatus(event.GetString());
    SetPageImage(messengerpage::OwnStatusImage(event.GetString()));
}

void MessengerPanel::OnOwnNameChanged(MsnEvent& event)
{
    if (m_contacts)
        m_contacts->ShowOwnName(event.GetString());
}

void MessengerPanel::OnAddedByContact(MsnEvent& event)
{
    const std::shared_ptr<MsnContact>& contact = event.GetContact();
    if (!contact)
        return;
    // Made on the first "added you" and reused afterwards.
    if (!m_addedYou)
        m_addedYou = new AddedYouWindow(this, *m_engine);
    // Attention is asked only when nothing was waiting before this one. Example: a second add
    // while the first is unanswered asks nothing.
    const bool waiting = m_addedYou->GetPresenter().CountWaiting() > 0;
    m_addedYou->GetPresenter().OnAddedBy(contact->GetAddress(), contact->GetName());
    if (!waiting)
        m_host.RequestAttention();
}

void MessengerPanel::OnTyping(MsnEvent& event)
{
    const wxString notice = messengerpage::TypingNotice(event.GetString(), IsCurrentPage());
    if (!notice.empty())
        m_host.SetStatusNotice(notice);
}

void MessengerPanel::OnMessageReceived(MsnEvent& event)
{
    const std::shared_ptr<IncomingText>& text = event.GetText();
    if (!text)
        return;
    // A conversation whose tab was closed gets a new one: nothing arrives
    // unseen.
    // A tab opened by the line stays behind the one in front, but the
    // keyboard ends in the input box of the tab in front.
    const bool shown = m_conversations->ShowMessage(event);
    ShowConversationsOrHint();
    // Attention and focus follow only when ShowMessage reports true.
    if (shown) {
        m_host.RequestAttention();
        FocusCurrent();
    }
    // MessengerPanelLogic decides from whether this page is in front if the tab shows the unread
    // image.
    if (messengerpage::MarksUnread(IsCurrentPage()))
        SetPageImage(messengerpage::UnreadMessageImage());
    // The session's address is the key the host keeps for the conversation.
    m_host.NotifyArrival(text->session.get(), m_engine->GetContactLabel(text->sender), text->text);
}

void MessengerPanel::OnFileOfferReceived(MsnEvent& event)
{
    // The transfer window adds its row in OnFileInvite.
    event.Skip();
    m_conversations->OnConversationEvent(event);
    ShowConversationsOrHint();
}

void MessengerPanel::OnFileInvite(MsnEvent& event)
{
    // Other views (the conversation tab) see the offer too.
    event.Skip();
    if (!event.GetTransfer())
        return;
    // The offer shows the window, but the keyboard stays where the user
    // is typing; the conversation's tab and the window ask for attention.
    MakeTransferWindow();
    // The window is shown but does not take the keyboard.
    ShowWithoutFocus(*m_transferWindow);
    m_transferWindow->AddTransfer(event.GetTransfer(), event.GetSession());
    // Only received offers ask for attention and may mark the page unread. Sent offers only show
    // the window.
    if (event.GetEventType() == EVT_MSN_FILE_INVITE_RECEIVED) {
        m_host.RequestAttention();
        if (messengerpage::MarksUnread(IsCurrentPage()))
            SetPageImage(messengerpage::UnreadMessageImage());
    }
}

void MessengerPanel::OnTransferEvent(MsnEvent& event)
{
    event.Skip();
    // Without a transfer window, transfer events change nothing here.
    if (!m_transferWindow)
        return;
    const wxEventType type = event.GetEventType();
    const auto& transfer = event.GetTransfer();
    if (type == EVT_MSN_TRANSFER_STARTED) {
        m_transferWindow->OnTransferStarted(transfer);
    } else if (type == EVT_MSN_TRANSFER_PROGRESS) {
        m_transferWindow->UpdateProgress(transfer, event.GetRate());
    } else if (type == EVT_MSN_TRANSFER_COMPLETED) {
        m_transferWindow->OnTransferCompleted(transfer);
        m_host.RequestAttention();
    } else if (type == EVT_MSN_TRANSFER_FAILED) {
        m_transferWindow->OnTransferFailed(transfer);
        // What the user ended here needs no attention.
        if (transfer && transfer->ending == TransferSnapshot::Ending::Other)
            m_host.RequestAttention();
    }
}
