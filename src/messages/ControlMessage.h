#pragma once
// Typing notification (text/x-msmsgscontrol). Received ones matter only
// through their sender; outgoing ones name the typing user in a
// "TypingUser" header, go with acknowledgement letter "U" (the switchboard
// sends no ACK) and have an empty body.

#include "messages/MsnMessage.h"

class ControlMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "text/x-msmsgscontrol";
    static constexpr const char* kTypingUserHeader = "TypingUser";

    ControlMessage() : MsnMessage(kContentType, "U") {}

    // An outgoing "user is typing" notification for `address` (the user's
    // own passport).
    static std::unique_ptr<ControlMessage> CreateTyping(const wxString& address);

    MessageKind GetKind() const override { return MessageKind::Control; }

    // The "TypingUser" header: set on received notifications by the peer,
    // on outgoing ones by CreateTyping / SetTypingUser.
    wxString GetTypingUser() const { return GetHeader(kTypingUserHeader); }
    void SetTypingUser(const wxString& address);

    void WriteHeaders(ByteBuffer& out) const override;
};
