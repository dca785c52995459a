/*
 * Support code for the conversation UI tests. It holds the five test accounts and the JSON that
 * configures them on the local server. It also signs a window's first page in and waits for its
 * contact list, waits for a session to reach Ready, and types text then presses Enter. Modal
 * dialogs are answered without showing them, and a real GUI event loop can run for a fixed time or
 * until a condition holds.
 */
#include "ConversationSupport.h"

#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace conversationtest {

// These addresses must match the accounts in ConversationServerConfig; change both together.
const wxString kAlice = "alice@chat.example.com";
const wxString kBob = "bob@chat.example.com";
const wxString kCarol = "carol@chat.example.com";
const wxString kDave = "dave@chat.example.com";
const wxString kErin = "erin@chat.example.com";

std::string ConversationServerConfig()
{
    // Erin is listed under nak_accounts, and the header says the switchboard refuses her messages.
    // Bob has Erin as a contact, so the refused-message test can open a conversation from her to
    // him.
    return R"({"accounts": [
      {"address": "alice@chat.example.com", "password": "secret", "name": "Alice",
       "contacts": [{"address": "bob@chat.example.com", "name": "Bob", "lists": 11},
                    {"address": "carol@chat.example.com", "name": "Carol", "lists": 11},
                    {"address": "dave@chat.example.com", "name": "Dave", "lists": 11}]},
      {"address": "bob@chat.example.com", "password": "secret", "name": "Bob",
       "contacts": [{"address": "alice@chat.example.com", "name": "Alice", "lists": 11},
                    {"address": "erin@chat.example.com", "name": "Erin", "lists": 11}]},
      {"address": "carol@chat.example.com", "password": "secret", "name": "Carol",
       "contacts": [{"address": "alice@chat.example.com", "name": "Alice", "lists": 11}]},
      {"address": "dave@chat.example.com", "password": "secret", "name": "Dave",
       "contacts": [{"address": "alice@chat.example.com", "name": "Alice", "lists": 11}]},
      {"address": "erin@chat.example.com", "password": "secret", "name": "Erin",
       "contacts": [{"address": "bob@chat.example.com", "name": "Bob", "lists": 11}]}
    ], "options": {"always_send_list": true, "nak_accounts": ["erin@chat.example.com"]}})";
}

MessengerPanel* ConversationSuite::SignIn(mainwindowtest::Window& window, const wxString& address)
{
    MessengerPanel* page = window.CurrentPage();
    mainwindowtest::SignInFromForm(*page, address, mainwindowtest::kPassword);
    // A failed sign-in or a list that never loads gives nullptr, so callers ASSERT on the result.
    if (!mainwindowtest::WaitSignedIn(*page))
        return nullptr;
    // Every account of this server has contacts: the list is in once some
    // are known and none is still on its way (before the list's first
    // line nothing is on its way either).
    if (!mainwindowtest::PumpUntil([&] {
            // The list can still be null just after sign-in, so it is checked before it is used.
            const MsnContactList* list = page->GetEngine().GetContactList();
            return list && !list->GetContacts().empty() && page->GetEngine().GetPendingListItems() == 0;
        }))
        return nullptr;
    return page;
}

bool WaitReady(SessionPanel& tab)
{
    return mainwindowtest::PumpUntil([&] { return tab.GetSession().GetState() == SessionState::Ready; });
}

void Send(SessionPanel& tab, const wxString& text)
{
    mainwindowtest::Type(tab.GetEditor(), text);
    // The Enter key-down is what makes the editor send, so typing alone sends nothing.
    PressKey(tab.GetEditor(), WXK_RETURN);
}

DialogAnswers::DialogAnswers(int answer) : m_answer(answer)
{
    // Registering makes every ShowModal while this object lives return m_answer instead of showing
    // the dialog.
    Register();
}

DialogAnswers::~DialogAnswers()
{
    Unregister();
}

int DialogAnswers::Enter(wxDialog* dialog)
{
    // Message boxes are recorded by their message text, and other dialogs by their title.
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
        messages.push_back(box->GetMessage());
    else
        messages.push_back(dialog->GetTitle());
    return m_answer;
}

void PressKey(wxTextCtrl* field, int key, bool shift, bool control)
{
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = key;
    down.SetShiftDown(shift);
    down.SetControlDown(control);
    down.SetEventObject(field);
    down.SetId(field->GetId());
    // Only a key-down is sent, synchronously through the field's own handler; no char or key-up
    // event follows.
    field->GetEventHandler()->ProcessEvent(down);
}

void RunEventLoop(int milliseconds)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(milliseconds);
    // Run returns only when the one-shot timer calls Exit, so the loop lasts about the given
    // number of milliseconds.
    loop.Run();
}

bool LoopUntil(const std::function<bool()>& done, int timeoutMs)
{
    wxGUIEventLoop loop;
    // If done already holds, the loop never runs and true returns at once.
    bool held = done();
    int waited = 0;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // waited counts 20 ms ticks, not measured time: with the default 30000 the loop gives up
        // after 1500 ticks.
        waited += 20;
        held = done();
        if (held || waited >= timeoutMs)
            loop.Exit();
    });
    if (!held) {
        check.Start(20);
        loop.Run();
    }
    return held;
}

wxString Transcript(SessionPanel& tab)
{
    return tab.GetViewer()->GetValue();
}

} // namespace conversationtest
