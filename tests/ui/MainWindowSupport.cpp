#include "MainWindowSupport.h"

#include "app/App.h"
#include "app/GuiTestSupport.h"
#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "settings/GlobalSettings.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mainwindowtest {

std::string ServerConfig(const std::string& extraOptions)
{
    const std::string options = extraOptions.empty() ? std::string() : ", " + extraOptions;
    return R"({"accounts": [
      {"address": "alice@example.com", "password": "secret", "name": "Alice",
       "contacts": [{"address": "bob@example.com", "name": "Bob", "lists": 11}]},
      {"address": "bob@example.com", "password": "secret", "name": "Bob",
       "contacts": [{"address": "alice@example.com", "name": "Alice", "lists": 11}]},
      {"address": "carol@example.com", "password": "secret", "name": "Carol"},
      {"address": "dave@example.com", "password": "secret", "name": "Dave"},
      {"address": "erin@example.com", "password": "secret", "name": "Erin"},
      {"address": "frank@example.com", "password": "secret", "name": "Frank"}
    ], "options": {"always_send_list": true, "lst_plain_non_fl": true)" + options + "}}";
}

void EnsureAppStarted()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());
    // The tests open their own windows.
    if (MainFrame* frame = app.GetMainFrame())
        frame->Hide();
    guitest::PumpEvents(50);
}

namespace {

// The running suite's server (suites run one after another).
std::unique_ptr<testsupport::TestServerProcess> g_suiteServer;

} // namespace

void ServerSuite::StartServer(const std::string& config)
{
    if (!guitest::HaveDisplay())
        return;
    EnsureAppStarted();
    g_suiteServer = std::make_unique<testsupport::TestServerProcess>(config);
}

void ServerSuite::TearDownTestSuite()
{
    g_suiteServer.reset();
}

testsupport::TestServerProcess& ServerSuite::Server()
{
    return *g_suiteServer;
}

void ServerSuite::SetUp()
{
    WRENLIX_REQUIRE_DISPLAY();
    ASSERT_TRUE(g_suiteServer && g_suiteServer->IsRunning());
    UseServer(*g_suiteServer);
    SetUpTest();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        guitest::PumpEvents(10);
    }
    return true;
}

void UseServer(const testsupport::TestServerProcess& server)
{
    GlobalSettings* settings = GlobalSettings::Get();
    settings->WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", server.GetNotificationPort()));
    settings->WriteString(GlobalSettings::KeyPassportUrl, wxString::FromUTF8(server.GetPassportUrl()));
    settings->WriteString(GlobalSettings::KeyPassportCaFile, wxString::FromUTF8(server.GetCaFile()));
    settings->WriteInt(GlobalSettings::KeyConnection, 0);
}

void UseServerPort(int port)
{
    GlobalSettings::Get()->WriteString(GlobalSettings::KeyServer, wxString::Format("127.0.0.1:%d", port));
}

Window::Window() : m_frame(new MainFrame("Wrenlix", wxPoint(50, 50), wxSize(800, 600)))
{
    m_frame->Show();
    guitest::PumpEvents(20);
}

Window::~Window()
{
    wxWeakRef<MainFrame> frame(m_frame);
    m_frame->Destroy();
    PumpUntil([&] { return !frame; }, 30000);
}

MessengerPanel* Window::Page(size_t index) const
{
    return m_frame->GetNotebook()->GetPanel(index);
}

MessengerPanel* Window::CurrentPage() const
{
    return m_frame->GetCurrentPanel();
}

void Type(wxTextCtrl* field, const wxString& text)
{
    // As typed: the field's own text events follow.
    field->SetFocus();
    field->SetValue(text);
}

void PressEnter(wxTextCtrl* field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    enter.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(enter);
}

void Click(wxButton* button)
{
    ASSERT_TRUE(button->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void ChooseMenu(MainFrame& frame, int id)
{
    ASSERT_TRUE(frame.GetMenuBar()->IsEnabled(id)) << "menu item " << id << " is disabled";
    wxCommandEvent choose(wxEVT_MENU, id);
    choose.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(choose);
}

void SignInFromForm(MessengerPanel& page, const wxString& address, const wxString& password, int statusIndex)
{
    LoginPanel* form = page.GetLoginPanel();
    Type(form->GetAddressField(), address);
    Type(form->GetPasswordField(), password);
    form->GetStatusChoice()->SetSelection(statusIndex);
    Click(form->GetActionButton());
}

bool WaitSignedIn(MessengerPanel& page)
{
    return PumpUntil([&] { return page.GetEngine().IsSignedIn() && page.GetContactPanel(); });
}

wxString ShownMessage(LoginPanel& form)
{
    wxString text = form.GetMessage()->GetLabel();
    text.Replace("\n", " ");
    return text;
}

wxString PageText(MessengerPanel& page)
{
    auto* notebook = static_cast<MessengerNotebook*>(page.GetParent());
    return notebook->GetPageText(static_cast<size_t>(notebook->FindPage(&page)));
}

int PageImage(MessengerPanel& page)
{
    auto* notebook = static_cast<MessengerNotebook*>(page.GetParent());
    return notebook->GetPageImage(static_cast<size_t>(notebook->FindPage(&page)));
}

bool MenuEnabled(MainFrame& frame, int id)
{
    return frame.GetMenuBar()->IsEnabled(id);
}

OtherPerson::OtherPerson(const testsupport::TestServerProcess& server, const wxString& address)
    : m_engine(std::make_unique<MsnMessenger>())
{
    UseServer(server);
    m_engine->SignIn(address, kPassword, "NLN");
    // Signed in, list in, and online at the server (until then the server
    // would call this person offline and refuse to invite them).
    EXPECT_TRUE(PumpUntil([this] {
        return m_engine->IsSignedIn() && m_engine->GetPendingListItems() == 0 && m_engine->GetOwnContact()
               && m_engine->GetOwnContact()->GetStatus() == "NLN";
    })) << address << " did not sign in";
}

OtherPerson::~OtherPerson() = default;

PlainPort::PlainPort(bool listen)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    if (listen)
        ::listen(m_fd, 8);
}

PlainPort::~PlainPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace mainwindowtest
