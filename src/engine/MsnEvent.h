#pragma once
// The program's own events: everything the engine, its conversations and
// the transfers tell the views. They derive from wxThreadEvent because the
// core links only wxBase (wxCommandEvent lives in the GUI library).
//
// The payload is shared: a contact, group, conversation, text or transfer
// named by a queued event stays valid even if the model drops it before the
// event is handled. Events are queued to the engine's sink and handled on
// the owner thread in posting order.
#include <cstdint>
#include <memory>

#include <wx/event.h>
#include <wx/string.h>

#include "engine/SignInFailure.h"

class MsnContact;
class MsnGroup;
class MsnSession;
class IncomingText;
struct TransferSnapshot;

class MsnEvent : public wxThreadEvent
{
public:
    explicit MsnEvent(wxEventType type = wxEVT_NULL, int id = wxID_ANY)
        : wxThreadEvent(type, id)
    {
    }

    // wxThreadEvent::Clone makes a deep copy of the string; the shared
    // payload is copied by reference count.
    wxEvent* Clone() const override { return new MsnEvent(*this); }

    // SetString/GetString come from wxThreadEvent (the string payload:
    // status code, name, group id, address, transfer session id ...).

    const std::shared_ptr<MsnContact>& GetContact() const { return m_contact; }
    void SetContact(std::shared_ptr<MsnContact> contact) { m_contact = std::move(contact); }

    const std::shared_ptr<MsnGroup>& GetGroup() const { return m_group; }
    void SetGroup(std::shared_ptr<MsnGroup> group) { m_group = std::move(group); }

    const std::shared_ptr<MsnSession>& GetSession() const { return m_session; }
    void SetSession(std::shared_ptr<MsnSession> session) { m_session = std::move(session); }

    const std::shared_ptr<IncomingText>& GetText() const { return m_text; }
    void SetText(std::shared_ptr<IncomingText> text) { m_text = std::move(text); }

    // The transfer as it stood when the event was posted.
    const std::shared_ptr<const TransferSnapshot>& GetTransfer() const { return m_transfer; }
    void SetTransfer(std::shared_ptr<const TransferSnapshot> transfer) { m_transfer = std::move(transfer); }

    // Transfer progress: bytes moved since the last report and the rate in
    // bytes per second.
    int64_t GetBytes() const { return m_bytes; }
    void SetBytes(int64_t bytes) { m_bytes = bytes; }
    int64_t GetRate() const { return m_rate; }
    void SetRate(int64_t rate) { m_rate = rate; }

    // EVT_MSN_PICTURE: the SHA-1 of the picture's bytes in 40 lowercase
    // hexadecimal digits, and the stored file's path.
    const wxString& GetPictureSha1() const { return m_pictureSha1; }
    void SetPictureSha1(const wxString& sha1Hex) { m_pictureSha1 = sha1Hex; }
    const wxString& GetPath() const { return m_path; }
    void SetPath(const wxString& path) { m_path = path; }

    // Sign-in failures and the end of a session: why.
    const SignInFailureInfo& GetFailure() const { return m_failure; }
    void SetFailure(const SignInFailureInfo& failure) { m_failure = failure; }

private:
    std::shared_ptr<MsnContact> m_contact;
    std::shared_ptr<MsnGroup> m_group;
    std::shared_ptr<MsnSession> m_session;
    std::shared_ptr<IncomingText> m_text;
    std::shared_ptr<const TransferSnapshot> m_transfer;
    int64_t m_bytes = 0;
    int64_t m_rate = 0;
    wxString m_pictureSha1;
    wxString m_path;
    SignInFailureInfo m_failure;
};

// Engine events (posted by MsnMessenger).
wxDECLARE_EVENT(EVT_MSN_SIGNED_IN, MsnEvent);              // contact: own contact
wxDECLARE_EVENT(EVT_MSN_CONNECT_FAILED, MsnEvent);         // state 4; failure: why
wxDECLARE_EVENT(EVT_MSN_CONNECTION_BROKEN, MsnEvent);      // state 5; failure: why (signed in elsewhere ...)
wxDECLARE_EVENT(EVT_MSN_LOGIN_FAILED, MsnEvent);           // state 6; failure: why
wxDECLARE_EVENT(EVT_MSN_RECONNECTING, MsnEvent);           // int: seconds until the next sign-in attempt
wxDECLARE_EVENT(EVT_MSN_RECONNECT_STARTED, MsnEvent);      // that attempt begins: state 1
wxDECLARE_EVENT(EVT_MSN_CONTACT_LIST_READY, MsnEvent);
wxDECLARE_EVENT(EVT_MSN_OWN_STATUS_CHANGED, MsnEvent);     // string: code
wxDECLARE_EVENT(EVT_MSN_OWN_NAME_CHANGED, MsnEvent);       // string: name
wxDECLARE_EVENT(EVT_MSN_CONTACT_NAME_CHANGED, MsnEvent);   // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_STATUS_CHANGED, MsnEvent); // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_PICTURE_CHANGED, MsnEvent); // contact (its GetPicture())
// A contact's current display picture is stored and checked (fetched now,
// or found in the picture cache): string: address; contact (when on the
// list); GetPictureSha1(), GetPath().
wxDECLARE_EVENT(EVT_MSN_PICTURE, MsnEvent);
// The account's own picture was set (string: its path) or removed (empty).
wxDECLARE_EVENT(EVT_MSN_OWN_PICTURE_CHANGED, MsnEvent);
wxDECLARE_EVENT(EVT_MSN_CONTACT_ADDED, MsnEvent);          // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_REMOVED, MsnEvent);        // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_BLOCKED, MsnEvent);        // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_UNBLOCKED, MsnEvent);      // contact
wxDECLARE_EVENT(EVT_MSN_CONTACT_JOINED_GROUP, MsnEvent);   // contact; string: group id ("" = no group)
wxDECLARE_EVENT(EVT_MSN_CONTACT_LEFT_GROUP, MsnEvent);     // contact; string: group id ("" = no group)
wxDECLARE_EVENT(EVT_MSN_ADDED_BY_CONTACT, MsnEvent);       // contact: the new contact
wxDECLARE_EVENT(EVT_MSN_GROUP_ADDED, MsnEvent);            // group
wxDECLARE_EVENT(EVT_MSN_GROUP_REMOVED, MsnEvent);          // group (as it was); string: group id
wxDECLARE_EVENT(EVT_MSN_GROUP_RENAMED, MsnEvent);          // group; string: group id

// Conversation events (posted by MsnSession through its engine).
wxDECLARE_EVENT(EVT_MSN_PARTICIPANT_JOINED, MsnEvent);     // session; string: address
wxDECLARE_EVENT(EVT_MSN_PARTICIPANT_LEFT, MsnEvent);       // session; string: address
wxDECLARE_EVENT(EVT_MSN_SESSION_READY, MsnEvent);          // session
wxDECLARE_EVENT(EVT_MSN_MESSAGE_RECEIVED, MsnEvent);       // session, text
wxDECLARE_EVENT(EVT_MSN_TYPING, MsnEvent);                 // string: typing address
wxDECLARE_EVENT(EVT_MSN_NUDGE_RECEIVED, MsnEvent);         // session; string: sender (at most one per 5 s)
wxDECLARE_EVENT(EVT_MSN_MESSAGE_FAILED, MsnEvent);         // session; string: message text
wxDECLARE_EVENT(EVT_MSN_FILE_INVITE_RECEIVED, MsnEvent);   // session, transfer
wxDECLARE_EVENT(EVT_MSN_FILE_INVITE_SENT, MsnEvent);       // session, transfer

// Transfer events (posted by MsnSession; each carries the session too).
wxDECLARE_EVENT(EVT_MSN_TRANSFER_PROGRESS, MsnEvent);      // string: transfer session id; transfer; bytes, rate
wxDECLARE_EVENT(EVT_MSN_TRANSFER_STARTED, MsnEvent);       // string: transfer session id; transfer
wxDECLARE_EVENT(EVT_MSN_TRANSFER_COMPLETED, MsnEvent);     // string: transfer session id; transfer
wxDECLARE_EVENT(EVT_MSN_TRANSFER_FAILED, MsnEvent);        // string: transfer session id; transfer

// Interface event (posted by a messenger page that is being destroyed).
wxDECLARE_EVENT(EVT_MSN_PANEL_CLOSED, MsnEvent);
