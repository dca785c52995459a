/*
 * Builds and writes typing notifications: CreateTyping sets both the sender and the TypingUser
 * header to one address, and WriteHeaders adds that header's line after the base headers.
 */
#include "messages/ControlMessage.h"

#include "util/ByteBuffer.h"

std::unique_ptr<ControlMessage> ControlMessage::CreateTyping(const wxString& address)
{
    auto message = std::make_unique<ControlMessage>();
    message->SetSender(address);
    message->SetTypingUser(address);
    return message;
}

void ControlMessage::SetTypingUser(const wxString& address)
{
    // An existing TypingUser entry is overwritten, so the header never appears twice.
    for (auto& header : m_headers) {
        if (header.first == kTypingUserHeader) {
            header.second = address;
            return;
        }
    }
    AddHeader(kTypingUserHeader, address);
}

void ControlMessage::WriteHeaders(ByteBuffer& out) const
{
    MsnMessage::WriteHeaders(out);
    out.AppendUtf8(wxString(kTypingUserHeader) + ": " + GetTypingUser() + "\r\n");
}
