/*
 * Assembles outgoing MSNSLP messages. SLPStartLine picks the start line, BuildSLP adds the fixed
 * headers in order, and BuildSLPReply derives a reply's dialogue headers from a received message.
 * AddSessionFields supplies the body fields that a session's messages share.
 */
#include "messages/SLPBuilders.h"

#include <limits>

#include "messages/Guid.h"
#include "util/TextHelpers.h"

wxString SLPStartLine(const wxString& method, const wxString& to)
{
    // Method names compare exactly, so "INVITE" or "Invite" counts as unknown and yields the empty
    // line.
    if (method == kSlpInvite)
        return "INVITE MSNMSGR:" + to + " MSNSLP/1.0";
    if (method == kSlpBye)
        return "BYE MSNMSGR:" + to + " MSNSLP/1.0";
    if (method == kSlpAccept)
        return "MSNSLP/1.0 200 OK";
    if (method == kSlpDecline)
        return "MSNSLP/1.0 603 Decline";
    return wxString();
}

std::unique_ptr<SLPMessage> BuildSLP(const wxString& method, const wxString& contentType,
                                     const wxString& to, const wxString& from, const wxString& via,
                                     long long cseq, const wxString& callId)
{
    const wxString startLine = SLPStartLine(method, to);
    if (startLine.empty())
        return nullptr;
    auto message = std::make_unique<SLPMessage>();
    message->SetStartLine(startLine);
    message->AddHeader("To", "<msnmsgr:" + to + ">");
    message->AddHeader("From", "<msnmsgr:" + from + ">");
    message->AddHeader("Via", via);
    message->AddHeader("CSeq", wxString::Format("%lld", cseq));
    message->AddHeader("Call-ID", callId);
    message->AddHeader("Max-Forwards", "0");
    message->AddHeader("Content-Type", contentType);
    return message;
}

std::unique_ptr<SLPMessage> BuildSLPReply(const wxString& peer, const wxString& self,
                                          const SLPMessage& received, const wxString& method,
                                          const wxString& contentType)
{
    long long cseq = ParseLeadingInteger(received.GetHeader("CSeq"));
    // At the largest long long the value stays as it is instead of overflowing.
    if (cseq < std::numeric_limits<long long>::max())
        ++cseq;
    auto reply = BuildSLP(method, contentType, peer, self, received.GetHeader("Via"), cseq,
                          received.GetHeader("Call-ID"));
    if (!reply)
        return nullptr;
    // Each of the three names is added with whatever the received message holds for it, so the
    // reply names the same session.
    for (const char* name : {"SessionID", "SChannelState", "Capabilities-Flags"})
        reply->AddField(name, received.GetField(name));
    return reply;
}

void AddSessionFields(SLPMessage& slp, uint32_t sessionId)
{
    slp.AddField("SessionID", wxString::Format("%u", sessionId));
    slp.AddField("SChannelState", "0");
    slp.AddField("Capabilities-Flags", "1");
}

wxString NewSLPCallId()
{
    return "{" + NewGuid() + "}";
}

// Each call draws a new GUID, so every offer gets its own branch.
wxString NewSLPVia()
{
    return "MSNSLP/1.0/TLP ;branch={" + NewGuid() + "}";
}
