#pragma once
// Construction of MSNSLP messages and the wire constants of the
// file-transfer dialogue.

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "messages/SLPMessage.h"

// Body content types.
constexpr const char* kSlpSessionRequestBody = "application/x-msnmsgr-sessionreqbody";
constexpr const char* kSlpTransportRequestBody = "application/x-msnmsgr-transreqbody";
constexpr const char* kSlpTransportResponseBody = "application/x-msnmsgr-transrespbody";
constexpr const char* kSlpSessionCloseBody = "application/x-msnmsgr-sessionclosebody";

// Application GUID of a file offer ("EUF-GUID").
constexpr const char* kFileTransferEufGuid = "{5D3E02AB-6190-11D3-BBBB-00C04F795683}";
// ... and of a request for a display picture.
constexpr const char* kDisplayPictureEufGuid = "{A4268EEC-FEC5-49E5-95C3-F126696BDBF6}";
// Nonce announced by a listening peer, and the one sent when not listening.
constexpr const char* kDirectNonceGuid = "{5B0E93C7-2A64-4F1D-8E37-C6A90D41B25F}";
constexpr const char* kEmptyNonceGuid = "{00000000-0000-0000-0000-000000000000}";
// Via of a BYE sent over a direct connection.
constexpr const char* kDirectByeVia = "MSNSLP/1.0/TLP ;branch={AAFE6284-6312-41E3-B96F-70E378F62884}";

// Methods understood by BuildSLP.
constexpr const char* kSlpInvite = "invite";
constexpr const char* kSlpBye = "bye";
constexpr const char* kSlpAccept = "accept";
constexpr const char* kSlpDecline = "decline";

// The start line for `method` addressed to `to`; empty for an unknown method.
wxString SLPStartLine(const wxString& method, const wxString& to);

// A new MSNSLP message with its start line and the seven headers; no body
// fields. Null for an unknown method.
std::unique_ptr<SLPMessage> BuildSLP(const wxString& method, const wxString& contentType,
                                     const wxString& to, const wxString& from, const wxString& via,
                                     long long cseq, const wxString& callId);

// The answer to `received`, from `self` to `peer`: same Via and Call-ID,
// CSeq one more than the received one (missing reads as 0), and the
// received "SessionID", "SChannelState" and "Capabilities-Flags" fields
// copied. Null for an unknown method.
std::unique_ptr<SLPMessage> BuildSLPReply(const wxString& peer, const wxString& self,
                                          const SLPMessage& received, const wxString& method,
                                          const wxString& contentType);

// The session fields every message of a session's dialogue carries:
// "SessionID" = sessionId, "SChannelState" = "0", "Capabilities-Flags" = "1".
void AddSessionFields(SLPMessage& slp, uint32_t sessionId);

// "{" + NewGuid() + "}", the Call-ID of a new offer.
wxString NewSLPCallId();
// "MSNSLP/1.0/TLP ;branch={" + NewGuid() + "}", the Via of a new offer.
wxString NewSLPVia();
