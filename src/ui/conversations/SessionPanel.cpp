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
#include "ui/conversations/SessionViewer.h"
#include "ui/conversations/TextStyle.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/fontdlg.h>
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

SessionPanel::SessionPanel(wxWindow* notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_engine(engine), m_session(std::move(session)), m_presenter(engine, m_session, *this)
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
    const OwnChatStyle own = ReadOwnChatStyle(engine.GetAccountSettings());
    m_editor = new SessionEditor(m_splitter, Ids().editor, m_presenter, wxTextAttr(own.colour, *wxWHITE, own.font));
    m_splitter->SetMinimumPaneSize(kEditorHeight);
    m_splitter->SplitHorizontally(m_viewer, m_editor, -kEditorHeight);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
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

wxString SessionPanel::GetInput() const
{
    return m_editor->GetValue();
}

bool SessionPanel::IsInputEditable() const
{
    return m_editor->IsEditable();
}

void SessionPanel::SetInputEditable(bool editable)
{
    m_editor->SetEditable(editable);
}

void SessionPanel::ClearInput()
{
    m_editor->ClearWithoutEvent();
}

void SessionPanel::ShowOwnLine(const wxString& text)
{
    AppendOwnMessage(m_engine.GetAccount(), text);
}

void SessionPanel::ShowTooLong()
{
    wxMessageBox(_("Message too long"), _("Message"), wxOK | wxCENTRE);
}

wxString SessionPanel::ChooseFileToSend()
{
    wxFileDialog dialog(this, _("Select File"), wxEmptyString, wxEmptyString, "*.*", wxFD_OPEN);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

bool SessionPanel::ChooseChatFont(FontSpec& font, TextColour& colour)
{
    wxFontData data;
    data.SetColour(MakeColour(colour));
    data.SetInitialFont(MakeFont(font));
    data.SetChosenFont(MakeFont(font));
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    font = MakeFontSpec(dialog.GetFontData().GetChosenFont());
    colour = MakeTextColour(dialog.GetFontData().GetColour());
    return true;
}

void SessionPanel::UseChatFont(const FontSpec& font, const TextColour& colour)
{
    m_editor->UseStyle(wxTextAttr(MakeColour(colour), *wxWHITE, MakeFont(font)));
}
