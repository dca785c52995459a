#pragma once
// What a received MSNSLP message says, read once: its start line (a
// request "INVITE MSNMSGR:<address> MSNSLP/1.0", "BYE ..." or a status
// line "MSNSLP/1.0 <code> <reason>"), the headers that name its dialogue
// (Call-ID, the branch of Via, CSeq), the kind of body its Content-Type
// announces, and the fields of the body, with those that name the P2P
// session and its application already read.
//
// A plain value: no thread affinity.
#include <cstdint>

#include <wx/string.h>

#include "messages/MsnMessage.h"

class SLPMessage;

enum class SLPMethod
{
    Invite,       // "INVITE MSNMSGR:<address> MSNSLP/1.0"
    Bye,          // "BYE MSNMSGR:<address> MSNSLP/1.0"
    OtherRequest, // another method word in a well-formed request line
    Status,       // "MSNSLP/1.0 <three-digit code> <reason>"
    Malformed,    // a start line of neither shape
};

enum class SLPBody
{
    SessionRequest,    // application/x-msnmsgr-sessionreqbody
    TransportRequest,  // application/x-msnmsgr-transreqbody
    TransportResponse, // application/x-msnmsgr-transrespbody
    SessionClose,      // application/x-msnmsgr-sessionclosebody
    Other,
};

struct SLPEnvelope
{
    static SLPEnvelope Read(const SLPMessage& message);

    bool IsStatus(int code) const { return method == SLPMethod::Status && status == code; }
    // The body field of exactly this name; empty when absent.
    wxString GetField(const wxString& name) const;

    SLPMethod method = SLPMethod::Malformed;
    // Requests: the address after "MSNMSGR:".
    wxString target;
    // Status lines: the code (200, 603, ...).
    int status = 0;
    // "Content-Type", trimmed.
    wxString contentType;
    SLPBody body = SLPBody::Other;
    // "Call-ID" as received, and the text inside its braces (the whole
    // text when it has none).
    wxString callId;
    wxString callGuid;
    // The "branch=" value of "Via" as received; empty when absent.
    wxString branch;
    // "CSeq"; -1 when absent or not a number.
    long long cseq = -1;
    // "SessionID"; 0 when absent or not a 32-bit decimal number.
    uint32_t sessionId = 0;
    // The application an offer names: "EUF-GUID" as received, and "AppID"
    // (0 when absent or not a number).
    wxString eufGuid;
    uint32_t appId = 0;
    MessageHeaderList fields;
};

// The text between the first "{" and the following "}"; the whole text
// when there are no braces.
wxString StripBraces(const wxString& text);
