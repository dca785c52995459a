#pragma once
// Pieces of the conversation tests: a person on the other side (an engine
// signed in by the test, recording what reaches it), the keys of the input
// box, the answers of modal dialogs, and reading the transcript.
#include "MainWindowSupport.h"

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/string.h>

#include <memory>
#include <vector>

class MsnSession;
class SessionPanel;
class wxTextCtrl;
class wxRichTextCtrl;

namespace conversationtest {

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
// Whole transcript text (paragraphs joined with "\n").
wxString Transcript(SessionPanel& tab);

} // namespace conversationtest
