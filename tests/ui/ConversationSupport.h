#pragma once
// Pieces of the conversation tests: a person on the other side (an engine
// signed in by the test, recording what reaches it), the keys of the input
// box, the answers of modal dialogs, and reading the transcript.
#include "MainWindowSupport.h"

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class MsnSession;
class SessionPanel;
class wxTextCtrl;
class wxRichTextCtrl;

namespace conversationtest {

extern const wxString kAlice;
extern const wxString kBob;
extern const wxString kCarol;
extern const wxString kDave;
extern const wxString kErin;

// Accounts of their own (the data folder is shared by every test of the
// process); Erin's messages are refused by the switchboard.
std::string ConversationServerConfig();

// The suites of conversation tests: their own accounts on the shared
// server.
class ConversationSuite : public mainwindowtest::ServerSuite
{
protected:
    static void SetUpTestSuite() { StartServer(ConversationServerConfig()); }

    // The window's first page signed in as the address, its list loaded.
    MessengerPanel* SignIn(mainwindowtest::Window& window, const wxString& address);
};

// The tab's conversation has its switchboard.
bool WaitReady(SessionPanel& tab);
// Types the text into the tab's input box and presses Enter.
void Send(SessionPanel& tab, const wxString& text);

using uitest::Peer;

// Answers every modal dialog with `answer` and remembers their messages.
class DialogAnswers : public wxModalDialogHook
{
public:
    explicit DialogAnswers(int answer = wxID_OK);
    ~DialogAnswers() override;
    std::vector<wxString> messages;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    int m_answer;
};

// Keys in the input box.
void PressKey(wxTextCtrl* field, int key, bool shift = false, bool control = false);
// Runs a real event loop for a while, so the toolkit lays out and draws
// the windows (tab positions exist only then).
void RunEventLoop(int milliseconds);
// Runs a real event loop (X input is read only there) until `done` holds;
// false when it did not within the time.
bool LoopUntil(const std::function<bool()>& done, int timeoutMs = 30000);
// Whole transcript text (paragraphs joined with "\n").
wxString Transcript(SessionPanel& tab);

} // namespace conversationtest
