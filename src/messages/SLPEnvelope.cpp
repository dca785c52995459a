/*
 * Reads a received MSNSLP message into an SLPEnvelope. The start line is split into a method and
 * either a target or a status code, and the dialogue headers are trimmed and checked. The body
 * fields are copied, with the numeric ones parsed by ReadDecimal. Any part that does not parse
 * keeps the struct's default, so callers test the values rather than an error result.
 */
#include "messages/SLPEnvelope.h"

#include "messages/SLPBuilders.h"
#include "messages/SLPMessage.h"

namespace {

const wxString kVersion = wxT("MSNSLP/1.0");
const wxString kTargetPrefix = wxT("MSNMSGR:");

// A decimal number of at most `limit`; false for anything else.
bool ReadDecimal(const wxString& text, unsigned long long limit, unsigned long long& value)
{
    // Twenty digits is the longest unsigned long long, so a longer text is refused before
    // conversion. Only digits pass, so signs and spaces fail.
    if (text.empty() || text.length() > 20)
        return false;
    for (wxUniChar c : text)
        if (c < '0' || c > '9')
            return false;
    return text.ToULongLong(&value) && value <= limit;
}

bool IsMethodWord(const wxString& word)
{
    if (word.empty())
        return false;
    for (wxUniChar c : word)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

void ReadStartLine(const wxString& line, SLPEnvelope& into)
{
    // Every failure below returns without setting method, leaving it as the caller had it
    // (Malformed for a fresh envelope).
    const size_t firstSpace = line.find(' ');
    if (firstSpace == wxString::npos)
        return;
    const wxString first = line.Left(firstSpace);
    const wxString rest = line.Mid(firstSpace + 1);
    if (first == kVersion) {
        // Status line: a three-digit code, then the reason phrase.
        const wxString code = rest.BeforeFirst(' ');
        // "MSNSLP/1.0 200 OK" gives the code "200", while "MSNSLP/1.0 0200 OK" fails the length
        // test.
        unsigned long long value = 0;
        if (code.length() == 3 && ReadDecimal(code, 999, value)) {
            into.method = SLPMethod::Status;
            into.status = int(value);
        }
        return;
    }
    // Request line: method, "MSNMSGR:" target, version; nothing more.
    const size_t secondSpace = rest.find(' ');
    if (!IsMethodWord(first) || secondSpace == wxString::npos)
        return;
    const wxString target = rest.Left(secondSpace);
    // The prefix compare is case-sensitive, and a target that is only "MSNMSGR:" is refused.
    if (rest.Mid(secondSpace + 1) != kVersion || !target.StartsWith(kTargetPrefix)
        || target.length() == kTargetPrefix.length())
        return;
    into.target = target.Mid(kTargetPrefix.length());
    if (first == wxT("INVITE"))
        into.method = SLPMethod::Invite;
    else if (first == wxT("BYE"))
        into.method = SLPMethod::Bye;
    else
        into.method = SLPMethod::OtherRequest;
}

SLPBody BodyOf(const wxString& contentType)
{
    if (contentType == kSlpSessionRequestBody)
        return SLPBody::SessionRequest;
    if (contentType == kSlpTransportRequestBody)
        return SLPBody::TransportRequest;
    if (contentType == kSlpTransportResponseBody)
        return SLPBody::TransportResponse;
    if (contentType == kSlpSessionCloseBody)
        return SLPBody::SessionClose;
    return SLPBody::Other;
}

wxString BranchOf(const wxString& via)
{
    const size_t at = via.find(wxT("branch="));
    if (at == wxString::npos)
        return wxString();
    // Seven is the length of "branch=". The value runs to the next ';' and is trimmed but keeps
    // any braces: "MSNSLP/1.0/TLP ;branch={X}" gives "{X}".
    return via.Mid(at + 7).BeforeFirst(';').Strip(wxString::both);
}

} // namespace

SLPEnvelope SLPEnvelope::Read(const SLPMessage& message)
{
    SLPEnvelope envelope;
    ReadStartLine(message.GetStartLine(), envelope);
    envelope.contentType = message.GetHeader(wxT("Content-Type")).Strip(wxString::both);
    envelope.body = BodyOf(envelope.contentType);
    envelope.callId = message.GetHeader(wxT("Call-ID"));
    envelope.callGuid = StripBraces(envelope.callId);
    envelope.branch = BranchOf(message.GetHeader(wxT("Via")));
    unsigned long long number = 0;
    // CSeq is capped at the largest long long, so the cast keeps its value.
    if (ReadDecimal(message.GetHeader(wxT("CSeq")).Strip(wxString::both), 0x7FFFFFFFFFFFFFFFull, number))
        envelope.cseq = (long long)number;
    envelope.fields = message.GetFields();
    // A SessionID above 32 bits is left at 0 rather than truncated.
    if (ReadDecimal(envelope.GetField(wxT("SessionID")), 0xFFFFFFFFull, number))
        envelope.sessionId = uint32_t(number);
    envelope.eufGuid = envelope.GetField(wxT("EUF-GUID"));
    if (ReadDecimal(envelope.GetField(wxT("AppID")), 0xFFFFFFFFull, number))
        envelope.appId = uint32_t(number);
    return envelope;
}

wxString SLPEnvelope::GetField(const wxString& name) const
{
    for (const auto& field : fields)
        if (field.first == name)
            return field.second;
    return wxString();
}

wxString StripBraces(const wxString& text)
{
    // "{abc}" and "{abc" both give "abc", "x{a}y" gives "a", and text without "{" comes back
    // whole.
    const size_t open = text.find('{');
    if (open == wxString::npos)
        return text;
    const size_t close = text.find('}', open + 1);
    return close == wxString::npos ? text.Mid(open + 1) : text.Mid(open + 1, close - open - 1);
}
