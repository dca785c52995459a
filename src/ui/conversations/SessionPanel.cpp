#include "ui/conversations/SessionPanel.h"

#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "engine/TransferSnapshot.h"
#include "settings/AccountSettings.h"
#include "resources/EmoticonPictures.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/EmoticonChooser.h"
#include "ui/conversations/SessionEditor.h"
#include "ui/conversations/SessionViewer.h"
#include "ui/conversations/TextStyle.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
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
// The picture on the emoticon button.
constexpr int kButtonPicture = 20;

// The transcript's looks: grey headers, black notes, red bold failures, in
// the normal size of the desktop's font.
TranscriptLooks MakeLooks()
{
    const wxFont normal(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_DEFAULT,
                        wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    TranscriptLooks looks;
    looks.header = MakeLook(normal, wxColour(128, 128, 128));
    looks.note = MakeLook(normal, *wxBLACK);
    looks.failure = MakeLook(normal.Bold(), *wxRED);
    return looks;
}

} // namespace

SessionPanel::SessionPanel(wxWindow* notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_engine(engine), m_session(std::move(session)), m_presenter(engine, m_session, *this)
{
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(600, 600), wxSP_LIVE_UPDATE,
                                      "splitter");
    m_splitter->SetSashGravity(1.0);
    m_viewer = new SessionViewer(m_splitter, Ids().viewer, MakeLooks());
    if (const AccountSettings* settings = engine.GetAccountSettings())
        m_viewer->GetPresenter().SetHistoryKept(settings->GetKeepHistory());
    // The input area: the input box with its buttons beside it.
    m_inputArea = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxBORDER_NONE, "input");
    const OwnChatStyle own = ReadOwnChatStyle(engine.GetAccountSettings());
    m_editor = new SessionEditor(m_inputArea, Ids().editor, m_presenter, wxTextAttr(own.colour, *wxWHITE, own.font));
    m_emoticonButton = new wxBitmapButton(m_inputArea, wxID_ANY, GetEmoticonBitmap("smile", kButtonPicture),
                                          wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                          "emoticons");
    m_emoticonButton->SetToolTip(_("Insert an emoticon"));
    m_emoticonButton->SetLabel(_("Emoticons"));
    m_emoticonButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.InsertEmoticon(); });
    m_inputButtons = new wxBoxSizer(wxHORIZONTAL);
    m_inputButtons->Add(m_emoticonButton, 0, wxALIGN_TOP | wxLEFT, 2);
    auto* inputSizer = new wxBoxSizer(wxHORIZONTAL);
    inputSizer->Add(m_editor, 1, wxEXPAND);
    inputSizer->Add(m_inputButtons, 0, wxEXPAND);
    m_inputArea->SetSizer(inputSizer);
    m_splitter->SetMinimumPaneSize(kEditorHeight);
    m_splitter->SplitHorizontally(m_viewer, m_inputArea, -kEditorHeight);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
    // The tab coming to the front (a click on it, Ctrl+Tab, a new tab)
    // gives the keyboard to the input box, never to the transcript.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_editor->SetFocus(); });
}

void SessionPanel::AppendMessage(const wxString& senderAddress, const wxString& text, const wxFont& font,
                                 const wxColour& colour)
{
    AppendLine(senderAddress, text, MakeLook(font, colour));
}

void SessionPanel::AppendLine(const wxString& senderAddress, const wxString& text, const RunLook& look)
{
    const AccountSettings* settings = m_engine.GetAccountSettings();
    const bool timeStamp = settings && settings->GetShowTimeStamp();
    const bool newLine = settings && settings->GetShowNewLine();
    m_viewer->GetPresenter().SetEmoticonsShown(!settings || settings->GetShowEmoticons());
    m_viewer->GetPresenter().AddMessage(m_engine.GetContactLabel(senderAddress), text, look, wxDateTime::Now(),
                                        timeStamp, newLine);
}

void SessionPanel::AppendOwnMessage(const wxString& senderAddress, const wxString& text)
{
    const OwnChatStyle own = ReadOwnChatStyle(m_engine.GetAccountSettings());
    AppendMessage(senderAddress, text, own.font, own.colour);
}

void SessionPanel::AppendNote(const wxString& text)
{
    m_viewer->GetPresenter().AddNote(text);
}

void SessionPanel::ShowSendFailure(const wxString& text)
{
    m_viewer->GetPresenter().AddFailure(text);
}

void SessionPanel::ShowReceived(const IncomingText& text)
{
    // The look only: fonts are made when lines are drawn, from a bounded
    // cache.
    AppendLine(text.sender, text.text, MakeLook(text.style));
}

void SessionPanel::OnParticipantJoined(const wxString& address)
{
    if (m_session->GetParticipants().size() > 1)
        AppendNote(conversation::JoinedNote(m_engine.GetContactLabel(address)));
}

void SessionPanel::OnParticipantLeft(const wxString& address)
{
    if (!m_session->GetParticipants().empty())
        AppendNote(conversation::LeftNote(m_engine.GetContactLabel(address)));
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

void SessionPanel::OnTransferFailed(const TransferSnapshot& transfer)
{
    AppendNote(conversation::TransferFailedNote(transfer));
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

int SessionPanel::ChooseEmoticon()
{
    EmoticonChooser chooser(this);
    // Beside the button, above the input box.
    const wxSize size = chooser.GetSize();
    const wxPoint button = m_emoticonButton->GetScreenPosition();
    chooser.Move(std::max(0, button.x + m_emoticonButton->GetSize().GetWidth() - size.GetWidth()),
                 std::max(0, button.y - size.GetHeight()));
    const int chosen = chooser.ShowModal() == wxID_OK ? chooser.GetChosen() : -1;
    m_editor->SetFocus();
    return chosen;
}

void SessionPanel::InsertInput(const wxString& text)
{
    m_editor->WriteText(text);
    m_editor->SetFocus();
}

wxUniChar SessionPanel::GetInputBeforeCaret() const
{
    long from = 0, to = 0;
    m_editor->GetSelection(&from, &to);
    if (from <= 0)
        return wxUniChar(0);
    const wxString before = m_editor->GetRange(from - 1, from);
    return before.empty() ? wxUniChar(0) : before[0];
}
