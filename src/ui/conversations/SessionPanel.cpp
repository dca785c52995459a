/*
 * Builds one conversation tab: a splitter with the transcript viewer above an input area (emoticon
 * and nudge buttons over the editor), plus the partner's and the user's own picture at the side.
 * It answers the ConversationView calls of its ConversationPresenter: reading and clearing the
 * input, file, font and emoticon dialogs, notes and shaking. It also turns the conversation events
 * passed in into transcript entries. Messages go through AppendLine, which reads the account
 * settings on each call, so a changed time stamp, new-line or emoticon setting counts from the
 * next message on. RefreshPictures chooses the pictures from the participants and the last sender,
 * and a PictureImages subscription redraws them when one of the two shown keys arrives.
 */
#include "ui/conversations/SessionPanel.h"

#include "engine/IncomingText.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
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
#include "ui/conversations/WindowShaker.h"
#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>

namespace {

// Two window ids reserved from wxIdManager once, through Ids(), and shared by the viewer and
// editor of every tab, so opening tabs reserves no further ids.
struct WindowIds
{
    int viewer = wxIdManager::ReserveId();
    int editor = wxIdManager::ReserveId();
};

const WindowIds& Ids()
{
    // A function-local static: the ids are reserved on the first call only, and later calls return
    // the same pair.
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
    // Only the point size of the desktop font is kept; family, style and weight are set to the
    // plain defaults.
    const wxFont normal(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize(), wxFONTFAMILY_DEFAULT,
                        wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    TranscriptLooks looks;
    looks.header = MakeLook(normal, wxColour(128, 128, 128));
    looks.note = MakeLook(normal, *wxBLACK);
    // Bold() returns a bold copy, so the header and note looks keep the normal weight.
    looks.failure = MakeLook(normal.Bold(), *wxRED);
    return looks;
}

} // namespace

SessionPanel::SessionPanel(wxWindow* notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session)
    : wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_engine(engine), m_session(std::move(session)), m_presenter(engine, m_session, *this)
{
    // The 600 by 600 size is only a starting size; the sizer below adds the splitter with
    // proportion 1 and wxEXPAND, which sets its real size.
    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxSize(600, 600), wxSP_LIVE_UPDATE,
                                      "splitter");
    // Gravity 1.0 gives every change in the tab's height to the top pane, so the transcript grows
    // and shrinks while the input area keeps its height.
    m_splitter->SetSashGravity(1.0);
    m_viewer = new SessionViewer(m_splitter, Ids().viewer, MakeLooks());
    // Without account settings the viewer keeps its own default for keeping history.
    if (const AccountSettings* settings = engine.GetAccountSettings())
        m_viewer->GetPresenter().SetHistoryKept(settings->GetKeepHistory());
    // ReadOwnChatStyle is handed the settings pointer even when it is null; the own font and
    // colour are read once here, and again for each own message in AppendOwnMessage.
    const OwnChatStyle own = ReadOwnChatStyle(engine.GetAccountSettings());
    // The input area: a row of buttons above the input box.
    auto* input = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    // The editor starts in the user's own colour and font on white, and reports its input straight
    // to the presenter.
    m_editor = new SessionEditor(input, Ids().editor, m_presenter, wxTextAttr(own.colour, *wxWHITE, own.font));
    m_emoticonButton = new wxBitmapButton(input, wxID_ANY, GetEmoticonBitmap("smile", kButtonPicture),
                                          wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator,
                                          "emoticons");
    // The click only goes to the presenter, which decides what to do next.
    m_emoticonButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.InsertEmoticon(); });
    m_nudgeButton = new wxButton(input, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // Must come after both buttons exist, since it sets both their labels and the viewer's texts,
    // and before their best sizes are read for the input height below, which depend on those
    // labels.
    RefreshTexts();
    m_nudgeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_presenter.SendNudge();
        m_editor->SetFocus();
    });
    // Evaluated on every UI update pass, so the button's enabled state follows CanNudge without
    // the presenter having to push changes.
    m_nudgeButton->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_presenter.CanNudge()); });
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_emoticonButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    buttons->Add(m_nudgeButton, 0, wxALIGN_CENTER_VERTICAL);
    auto* inputSizer = new wxBoxSizer(wxVERTICAL);
    inputSizer->Add(buttons, 0, wxEXPAND | wxBOTTOM, 2);
    inputSizer->Add(m_editor, 1, wxEXPAND);
    input->SetSizer(inputSizer);
    // The input pane is the editor's starting height plus the taller button plus the 2-pixel
    // border below the button row; for example, buttons 28 and 30 high give 50 + 30 + 2 = 82.
    const int inputHeight = kEditorHeight
                            + std::max(m_nudgeButton->GetBestSize().GetHeight(),
                                       m_emoticonButton->GetBestSize().GetHeight())
                            + 2;
    // The minimum pane size applies to both panes, so the sash can't squeeze the input area below
    // its starting height.
    m_splitter->SetMinimumPaneSize(inputHeight);
    // A negative sash position counts from the bottom, so the lower pane gets exactly inputHeight
    // pixels.
    m_splitter->SplitHorizontally(m_viewer, input, -inputHeight);

    // The pictures: the partner's beside the transcript, the user's own
    // beside the input box.
    const wxBitmap blank = PictureImages::Get().Default(picture::kLargeSide);
    m_partnerPicture = new wxStaticBitmap(this, wxID_ANY, blank, wxDefaultPosition,
                                          wxSize(picture::kLargeSide, picture::kLargeSide), 0, "staticBitmap");
    m_ownPicture = new wxStaticBitmap(this, wxID_ANY, blank, wxDefaultPosition,
                                      wxSize(picture::kLargeSide, picture::kLargeSide), 0, "staticBitmap");
    auto* pictures = new wxBoxSizer(wxVERTICAL);
    pictures->Add(m_partnerPicture, 0, wxALL, 4);
    // The stretch spacer pushes the user's own picture to the bottom, beside the input box.
    pictures->AddStretchSpacer();
    pictures->Add(m_ownPicture, 0, wxALL, 4);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    sizer->Add(pictures, 0, wxEXPAND);
    SetSizer(sizer);
    // Called after SetSizer, because RefreshPictures ends with Layout() and shows or hides the
    // pictures.
    RefreshPictures();
    // The subscription lives in a member, so its callback can reach this tab only while the tab
    // exists. An empty key is ignored, because m_partnerKey is empty when there is no partner
    // contact and would otherwise match.
    m_pictureArrivals = PictureImages::Get().Subscribe([this](const wxString& key) {
        if (!key.empty() && (key == m_partnerKey || key == m_ownKey))
            RefreshPictures();
    });
    // The tab coming to the front (a click on it, Ctrl+Tab, a new tab)
    // gives the keyboard to the input box, never to the transcript.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_editor->SetFocus(); });
}

void SessionPanel::AppendMessage(const wxString& senderAddress, const wxString& text, const wxFont& font,
                                 const wxColour& colour)
{
    // The font and colour become a RunLook, the form the transcript stores for each run of text.
    AppendLine(senderAddress, text, MakeLook(font, colour));
}

void SessionPanel::AppendLine(const wxString& senderAddress, const wxString& text, const RunLook& look)
{
    // Read again for each message. Without account settings there is no time stamp and no new
    // line, but emoticons are shown.
    const AccountSettings* settings = m_engine.GetAccountSettings();
    const bool timeStamp = settings && settings->GetShowTimeStamp();
    const bool newLine = settings && settings->GetShowNewLine();
    // Set before AddMessage so the current emoticon setting applies to this very message.
    m_viewer->GetPresenter().SetEmoticonsShown(!settings || settings->GetShowEmoticons());
    m_viewer->GetPresenter().AddMessage(m_engine.GetContactLabel(senderAddress), text, look, wxDateTime::Now(),
                                        timeStamp, newLine);
}

void SessionPanel::AppendOwnMessage(const wxString& senderAddress, const wxString& text)
{
    const OwnChatStyle own = ReadOwnChatStyle(m_engine.GetAccountSettings());
    AppendMessage(senderAddress, text, own.font, own.colour);
}

void SessionPanel::AppendNote(LocalText words)
{
    m_viewer->GetPresenter().AddNote(std::move(words));
}

void SessionPanel::ShowSendFailure(const wxString& text)
{
    m_viewer->GetPresenter().AddFailure(text);
}

void SessionPanel::ShowReceived(const IncomingText& text)
{
    // Only a change of sender matters, and only in a group conversation: m_lastSender is passed to
    // PicturesOfConversation, while with one participant the pictures need no redraw.
    if (text.sender != m_lastSender) {
        m_lastSender = text.sender;
        if (m_session->GetParticipants().size() > 1)
            RefreshPictures();
    }
    // The look only: fonts are made when lines are drawn, from a bounded
    // cache.
    AppendLine(text.sender, text.text, MakeLook(text.style));
}

void SessionPanel::OnParticipantJoined(const wxString& address)
{
    RefreshPictures();
    // The count is taken after the join, so the first partner of a one-to-one conversation (count
    // 1) gives no note.
    if (m_session->GetParticipants().size() > 1)
        AppendNote([label = m_engine.GetContactLabel(address)] { return conversation::JoinedNote(label); });
}

void SessionPanel::OnParticipantLeft(const wxString& address)
{
    RefreshPictures();
    // The count is taken after the leave: a note only while at least one participant remains.
    if (!m_session->GetParticipants().empty())
        AppendNote([label = m_engine.GetContactLabel(address)] { return conversation::LeftNote(label); });
}

void SessionPanel::OnFileOfferSent(const TransferSnapshot& transfer)
{
    // The first participant is named as the other side of the offer.
    AppendNote([label = m_engine.GetContactLabel(m_session->FirstParticipant()), file = transfer.fileName] {
        return conversation::FileOfferSentNote(label, file);
    });
}

void SessionPanel::OnFileOfferReceived(const TransferSnapshot& transfer)
{
    AppendNote([label = m_engine.GetContactLabel(m_session->FirstParticipant()), file = transfer.fileName,
                size = static_cast<int64_t>(transfer.totalSize)] {
        return conversation::FileOfferReceivedNote(label, file, size);
    });
}

void SessionPanel::OnTransferFinished(const TransferSnapshot& transfer)
{
    AppendNote([file = transfer.fileName] { return conversation::TransferFinishedNote(file); });
}

void SessionPanel::OnTransferFailed(const TransferSnapshot& transfer)
{
    // The whole snapshot is copied into the function, so the note does not depend on the transfer
    // object living on.
    AppendNote([transfer] { return conversation::TransferFailedNote(transfer); });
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
    // The user's own line is labelled with the account's own address.
    AppendOwnMessage(m_engine.GetAccount(), text);
}

void SessionPanel::ShowTooLong(size_t excessCharacters)
{
    AppendNote([excessCharacters] { return conversation::TooLongNote(excessCharacters); });
}

wxString SessionPanel::ChooseFileToSend()
{
    // Cancelling returns an empty string; "*.*" lets any file be picked.
    wxFileDialog dialog(this, _("Choose a File to Send"), wxEmptyString, wxEmptyString, "*.*", wxFD_OPEN);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

bool SessionPanel::ChooseChatFont(FontSpec& font, TextColour& colour)
{
    wxFontData data;
    // The dialog opens on the current font and colour; both initial and chosen font are set to it.
    data.SetColour(MakeColour(colour));
    data.SetInitialFont(MakeFont(font));
    data.SetChosenFont(MakeFont(font));
    wxFontDialog dialog(this, data);
    // On cancel, font and colour are left as they were and the caller is told false.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    font = MakeFontSpec(dialog.GetFontData().GetChosenFont());
    colour = MakeTextColour(dialog.GetFontData().GetColour());
    return true;
}

void SessionPanel::UseChatFont(const FontSpec& font, const TextColour& colour)
{
    // Only the input box takes the new style; lines already in the transcript keep theirs.
    m_editor->UseStyle(wxTextAttr(MakeColour(colour), *wxWHITE, MakeFont(font)));
}

int SessionPanel::ChooseEmoticon()
{
    EmoticonChooser chooser(this);
    // Just above the button, starting where it starts.
    const wxSize size = chooser.GetSize();
    const wxPoint button = m_emoticonButton->GetScreenPosition();
    // The chooser's top-left sits one chooser height above the button; for example, a button at
    // (300, 700) and a chooser 200 high give (300, 500). Both coordinates are clamped at 0, so a
    // button at y 100 gives y 0.
    chooser.Move(std::max(0, button.x), std::max(0, button.y - size.GetHeight()));
    // -1 means nothing was chosen.
    const int chosen = chooser.ShowModal() == wxID_OK ? chooser.GetChosen() : -1;
    // The input box gets the keyboard back whether or not an emoticon was chosen.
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
    // The selection start stands for the caret; at the very start of the box there is no character
    // before it, and NUL is returned.
    if (from <= 0)
        return wxUniChar(0);
    // The one character just before the caret: for "ab" with the caret after "b", from is 2 and
    // the range is 1 to 2, giving "b".
    const wxString before = m_editor->GetRange(from - 1, from);
    return before.empty() ? wxUniChar(0) : before[0];
}

void SessionPanel::OnNudgeReceived(const wxString& senderAddress)
{
    m_presenter.OnNudgeReceived(senderAddress);
}

void SessionPanel::RefreshPictures()
{
    std::vector<wxString> participants = m_session->GetParticipants();
    // When everyone has left, the first participant remembered by the session still counts, so the
    // tab keeps showing that partner.
    if (participants.empty() && !m_session->FirstParticipant().empty())
        participants.push_back(m_session->FirstParticipant());
    const picture::TabPictures shown = picture::PicturesOfConversation(participants, m_lastSender);
    m_shownPartner = shown.partner;
    const MsnContactList* list = m_engine.GetContactList();
    // No contact list, or an address not in it, gives no contact, and the partner slot then shows
    // the default image.
    const std::shared_ptr<MsnContact> partner = list ? list->FindContact(shown.partner) : nullptr;
    PictureImages& images = PictureImages::Get();
    // The key stays empty without a contact, so no arriving picture matches it in the
    // subscription.
    m_partnerKey = partner ? picture::PictureKey(*partner) : wxString();
    m_partnerPicture->SetBitmap(partner ? images.Bitmap(picture::PictureKey(*partner),
                                                        picture::ContactPicturePath(m_engine, *partner),
                                                        picture::kLargeSide)
                                        : images.Default(picture::kLargeSide));
    // The picture is hidden when no partner was chosen, even though it has been given the default
    // image.
    m_partnerPicture->Show(!shown.partner.empty());
    m_ownKey = picture::OwnPictureKey(m_engine);
    m_ownPicture->SetBitmap(images.Bitmap(m_ownKey, picture::OwnPicturePath(m_engine), picture::kLargeSide));
    // The own picture is always loaded, but shown only when the chooser says so.
    m_ownPicture->Show(shown.own);
    // Showing or hiding a picture changes the sizer's contents, so the panel lays itself out
    // again.
    Layout();
}

void SessionPanel::RefreshTexts()
{
    m_emoticonButton->SetToolTip(_("Insert an emoticon"));
    m_emoticonButton->SetLabel(_("Emoticons"));
    m_nudgeButton->SetLabel(_("&Nudge"));
    m_nudgeButton->SetToolTip(_("Send a nudge: the window of the people in this conversation shakes."));
    // New labels may change the buttons' widths, so the input panel holding them is laid out
    // again.
    if (wxWindow* input = m_nudgeButton->GetParent())
        input->Layout();
    // The viewer remakes its own words in the new language.
    m_viewer->RefreshTexts();
}

void SessionPanel::ShowNote(LocalText words)
{
    AppendNote(std::move(words));
}

void SessionPanel::Shake()
{
    // Without a shaker set, a nudge shakes nothing.
    if (m_shaker)
        m_shaker->ShakeWindow();
}
