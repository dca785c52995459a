#pragma once
// One conversation tab: the transcript (SessionViewer) above the input box
// (SessionEditor), split by a movable sash. The transcript takes messages,
// notes about files and failure entries for refused messages. Closing the
// tab ends the conversation through the engine.
//
// Thread: GUI.
#include <wx/panel.h>
#include <wx/richtext/richtextbuffer.h>

#include <memory>

class MsnContact;
class MsnMessenger;
class MsnSession;
class IncomingText;
class SessionEditor;
class SessionNotebook;
class SessionViewer;
struct TransferSnapshot;
class wxSplitterWindow;

class SessionPanel : public wxPanel
{
public:
    SessionPanel(SessionNotebook& notebook, MsnMessenger& engine, std::shared_ptr<MsnSession> session);
    // Removes the conversation from the engine (closing its connection).
    ~SessionPanel() override;

    MsnSession& GetSession() const { return *m_session; }
    const std::shared_ptr<MsnSession>& GetSessionPtr() const { return m_session; }
    MsnMessenger& GetEngine() const { return m_engine; }
    SessionViewer* GetViewer() const { return m_viewer; }
    SessionEditor* GetEditor() const { return m_editor; }
    wxSplitterWindow* GetSplitter() const { return m_splitter; }

    // Transcript entries.
    void AppendMessage(const wxString& senderAddress, const wxString& text, const wxFont& font,
                       const wxColour& colour);
    // In the font and colour the account settings hold now.
    void AppendOwnMessage(const wxString& senderAddress, const wxString& text);
    void AppendNote(const wxString& text);
    void ShowSendFailure(const wxString& text);

    void ShowReceived(const IncomingText& text);
    void OnFileOfferSent(const TransferSnapshot& transfer);
    void OnFileOfferReceived(const TransferSnapshot& transfer);
    void OnTransferFinished(const TransferSnapshot& transfer);
    void OnTransferCancelled(const TransferSnapshot& transfer);
    // The only partner of this conversation changed status: offline closes
    // the connection and makes the input read-only; back online makes it
    // editable again.
    void OnContactStatusChanged(const MsnContact& contact);

    // What Enter does in the input box: sends the text, refuses one that is
    // too long, or does nothing.
    void SendInput();
    // The user typed: the other side is told (at most every few seconds,
    // and only once the conversation is connected).
    void OnUserTyping();

private:
    void BeginEntry();
    void EndEntry();

    MsnMessenger& m_engine;
    std::shared_ptr<MsnSession> m_session;
    wxSplitterWindow* m_splitter = nullptr;
    SessionViewer* m_viewer = nullptr;
    SessionEditor* m_editor = nullptr;
    wxRichTextAttr m_headerStyle;
    wxRichTextAttr m_noteStyle;
    wxRichTextAttr m_failureStyle;
};
