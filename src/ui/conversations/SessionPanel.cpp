#include "ui/conversations/SessionPanel.h"

#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/AccountSettings.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionNotebook.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/conversations/TextStyle.h"

#include <algorithm>

#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace {

struct WindowIds
{
    int viewer = wxIdManager::ReserveId();
    int editor = wxIdManager::ReserveId();
};

const WindowIds& Ids()
{
    static const WindowIds ids;
    return ids;
}

// The splitter gives the input box this much height at first.
constexpr int kEditorHeight = 50;

wxRichTextAttr MakeStyle(const wxColour& colour, const wxFont& font)
{
    wxRichTextAttr style;
    style.SetTextColour(colour);
    style.SetBackgroundColour(*wxWHITE);
    style.SetFont(font);
    return style;
}

} // namespace

SessionPanel::SessionPanel(SessionNotebook& notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session)
    : wxPanel(&notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_engine(engine), m_session(std::move(session))
{
    const wxFont normal(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_DEFAULT,
                        wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    m_headerStyle = MakeStyle(wxColour(128, 128, 128), normal);
    m_noteStyle = MakeStyle(*wxBLACK, normal);
    m_failureStyle = MakeStyle(*wxRED, normal.Bold());

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(600, 600), wxSP_LIVE_UPDATE,
                                      "splitter");
    m_splitter->SetSashGravity(1.0);
    m_viewer = new SessionViewer(m_splitter, Ids().viewer);
    m_editor = new SessionEditor(m_splitter, Ids().editor, *this);
    m_splitter->SetMinimumPaneSize(kEditorHeight);
    m_splitter->SplitHorizontally(m_viewer, m_editor, -kEditorHeight);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
}

SessionPanel::~SessionPanel()
{
    m_engine.GetSessions().Remove(m_session);
}

void SessionPanel::BeginEntry()
{
    // One layout and one repaint per entry rather than one per piece.
    m_viewer->Freeze();
    m_viewer->MoveEnd();
    if (m_viewer->GetLastPosition() > 0)
        m_viewer->Newline();
}

void SessionPanel::EndEntry()
{
    m_viewer->Thaw();
    m_viewer->ShowPosition(m_viewer->GetLastPosition());
}

void SessionPanel::AppendMessage(const wxString& senderAddress, const wxString& text, const wxFont& font,
                                 const wxColour& colour)
{
    const AccountSettings* settings = m_engine.GetAccountSettings();
    const bool timeStamp = settings && settings->GetShowTimeStamp();
    const bool newLine = settings && settings->GetShowNewLine();
    BeginEntry();
    m_viewer->SetDefaultStyle(m_headerStyle);
    m_viewer->WriteText(conversation::MessageHeader(m_engine.GetContactLabel(senderAddress), timeStamp, newLine,
                                                    wxDateTime::Now()));
    m_viewer->SetDefaultStyle(MakeStyle(colour, font));
    m_viewer->WriteText(conversation::TranscriptText(text));
    EndEntry();
}

void SessionPanel::AppendOwnMessage(const wxString& senderAddress, const wxString& text)
{
    const OwnChatStyle own = ReadOwnChatStyle(m_engine.GetAccountSettings());
    AppendMessage(senderAddress, text, own.font, own.colour);
}

void SessionPanel::AppendNote(const wxString& text)
{
    BeginEntry();
    m_viewer->SetDefaultStyle(m_noteStyle);
    m_viewer->WriteText(conversation::TranscriptText(text));
    m_viewer->Newline();
    EndEntry();
}

void SessionPanel::ShowSendFailure(const wxString& text)
{
    BeginEntry();
    m_viewer->SetDefaultStyle(m_failureStyle);
    m_viewer->Newline();
    m_viewer->WriteText(conversation::SendFailureHeading());
    m_viewer->Newline();
    m_viewer->WriteText(conversation::TranscriptText(text));
    m_viewer->Newline();
    EndEntry();
}

void SessionPanel::ShowReceived(const IncomingText& text)
{
    AppendMessage(text.sender, text.text, MakeFont(text.style), MakeColour(text.style));
}

void SessionPanel::OnFileOfferSent(const TransferSnapshot& transfer)
{
    AppendNote(conversation::FileOfferSentNote(m_engine.GetContactLabel(m_session->FirstParticipant()),
                                               transfer.fileName));
}

void SessionPanel::OnFileOfferReceived(const TransferSnapshot& transfer)
{
    AppendNote(conversation::FileOfferReceivedNote(m_engine.GetContactLabel(m_session->FirstParticipant()),
                                                   transfer.fileName, static_cast<int64_t>(transfer.totalSize)));
}

void SessionPanel::OnTransferFinished(const TransferSnapshot& transfer)
{
    AppendNote(conversation::TransferFinishedNote(transfer.fileName));
}

void SessionPanel::OnTransferCancelled(const TransferSnapshot& transfer)
{
    AppendNote(conversation::TransferCancelledNote(transfer.fileName));
}

void SessionPanel::OnContactStatusChanged(const MsnContact& contact)
{
    const bool editable = conversation::EditorEditable(contact.GetStatus());
    if (!editable)
        m_session->CloseConnection();
    m_editor->SetEditable(editable);
}

void SessionPanel::SendInput()
{
    if (!m_editor->IsEditable())
        return;
    // What the chat style's headers leave of a message, at most the line limit.
    const conversation::Outgoing out = conversation::PrepareOutgoing(
        m_editor->GetValue(), std::min(conversation::kMaxTextBytes, m_session->MaxTextBytes()));
    switch (out.check) {
    case conversation::SendCheck::Nothing:
        return;
    case conversation::SendCheck::TooLong:
        wxMessageBox(_("Message too long"), _("Message"), wxOK | wxCENTRE);
        return;
    case conversation::SendCheck::Send:
        break;
    }
    if (!m_engine.IsSignedIn())
        return;
    AppendOwnMessage(m_engine.GetAccount(), out.text);
    m_session->SendText(out.text);
    m_editor->ClearWithoutEvent();
}

void SessionPanel::OnUserTyping()
{
    if (m_editor->IsEditable() && !m_editor->IsEmpty())
        m_session->SendTyping();
}
