#include "ConversationSupport.h"

#include "engine/IncomingText.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "ui/conversations/SessionPanel.h"
#include "ui/conversations/SessionViewer.h"

#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

namespace conversationtest {

DialogAnswers::DialogAnswers(int answer) : m_answer(answer)
{
    Register();
}

DialogAnswers::~DialogAnswers()
{
    Unregister();
}

int DialogAnswers::Enter(wxDialog* dialog)
{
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
    field->GetEventHandler()->ProcessEvent(down);
}

void RunEventLoop(int milliseconds)
{
    wxGUIEventLoop loop;
    wxTimer stop;
    stop.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    stop.StartOnce(milliseconds);
    loop.Run();
}

wxString Transcript(SessionPanel& tab)
{
    return tab.GetViewer()->GetValue();
}

} // namespace conversationtest
