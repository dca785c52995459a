#pragma once
// One conversation tab: the transcript (SessionViewer) above the input box
// (SessionEditor) and its row of buttons (emoticons, nudge), split by a
// movable sash. The transcript takes messages, notes about files and
// failure entries for refused messages. The tab's
// ConversationPresenter decides what the user's gestures do; the tab shows
// and reports (its input box reports to the presenter directly).
//
// Thread: GUI.
#include "ui/conversations/ConversationPresenter.h"
#include "ui/pictures/PictureImages.h"

#include <wx/panel.h>

#include <memory>

class MsnContact;
class MsnMessenger;
class MsnSession;
class IncomingText;
class SessionEditor;
class SessionViewer;
class WindowShaker;
struct TransferSnapshot;
class wxBitmapButton;
class wxButton;
class wxSplitterWindow;
class wxStaticBitmap;
struct RunLook;

class SessionPanel : public wxPanel, private ConversationView
{
public:
    SessionPanel(wxWindow* notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session);
    // Whom a received nudge asks to shake the window (not owned; null:
    // nothing shakes).
    void SetWindowShaker(WindowShaker* shaker) { m_shaker = shaker; }

    MsnSession& GetSession() const { return *m_session; }
    const std::shared_ptr<MsnSession>& GetSessionPtr() const { return m_session; }
    MsnMessenger& GetEngine() const { return m_engine; }
    ConversationPresenter& GetPresenter() { return m_presenter; }
    SessionViewer* GetViewer() const { return m_viewer; }
    SessionEditor* GetEditor() const { return m_editor; }
    wxSplitterWindow* GetSplitter() const { return m_splitter; }
    wxBitmapButton* GetEmoticonButton() const { return m_emoticonButton; }

    // Transcript entries.
    void AppendMessage(const wxString& senderAddress, const wxString& text, const wxFont& font,
                       const wxColour& colour);
    // In the font and colour the account settings hold now.
    void AppendOwnMessage(const wxString& senderAddress, const wxString& text);
    void AppendNote(LocalText words);
    void ShowSendFailure(const wxString& text);

    void ShowReceived(const IncomingText& text);
    // Group conversations: "X joined the conversation" while others are
    // in it, "X left the conversation" while someone stays.
    void OnParticipantJoined(const wxString& address);
    void OnParticipantLeft(const wxString& address);
    void OnFileOfferSent(const TransferSnapshot& transfer);
    void OnFileOfferReceived(const TransferSnapshot& transfer);
    void OnTransferFinished(const TransferSnapshot& transfer);
    // Declined or cancelled here, or ended by the peer or the network.
    void OnTransferFailed(const TransferSnapshot& transfer);
    void OnNudgeReceived(const wxString& senderAddress);
    // The pictures beside the transcript again (a picture stored or gone,
    // someone joined or left, the user's own changed).
    void RefreshPictures();
    // After a language change: the input area's buttons and the
    // program's own words in the transcript.
    void RefreshTexts();

    // ---- for tests and pictures ----
    wxStaticBitmap* GetPartnerPicture() const { return m_partnerPicture; }
    wxStaticBitmap* GetOwnPicture() const { return m_ownPicture; }
    wxButton* GetNudgeButton() const { return m_nudgeButton; }
    // The address whose picture the tab shows; empty for none.
    const wxString& GetShownPartner() const { return m_shownPartner; }

private:
    // ConversationView
    wxString GetInput() const override;
    bool IsInputEditable() const override;
    void SetInputEditable(bool editable) override;
    void ClearInput() override;
    void ShowOwnLine(const wxString& text) override;
    void ShowTooLong(size_t excessCharacters) override;
    wxString ChooseFileToSend() override;
    bool ChooseChatFont(FontSpec& font, TextColour& colour) override;
    void UseChatFont(const FontSpec& font, const TextColour& colour) override;
    int ChooseEmoticon() override;
    void InsertInput(const wxString& text) override;
    wxUniChar GetInputBeforeCaret() const override;
    void ShowNote(LocalText words) override;
    void Shake() override;

    void AppendLine(const wxString& senderAddress, const wxString& text, const RunLook& look);

    MsnMessenger& m_engine;
    std::shared_ptr<MsnSession> m_session;
    ConversationPresenter m_presenter;
    wxSplitterWindow* m_splitter = nullptr;
    SessionViewer* m_viewer = nullptr;
    SessionEditor* m_editor = nullptr;
    wxBitmapButton* m_emoticonButton = nullptr;
    wxButton* m_nudgeButton = nullptr;
    wxStaticBitmap* m_partnerPicture = nullptr;
    wxStaticBitmap* m_ownPicture = nullptr;
    wxString m_shownPartner;
    // The name of the partner's picture, redrawn when its decode comes back.
    wxString m_partnerKey;
    wxString m_ownKey;
    std::unique_ptr<PictureImages::Subscription> m_pictureArrivals;
    wxString m_lastSender;
    WindowShaker* m_shaker = nullptr;
};
