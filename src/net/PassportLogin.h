#pragma once
// Passport 1.4 sign-in: one HTTPS request to the login server that trades
// the notification server's challenge, the account and the password for a
// ticket. Blocking; runs on the notification transport's thread.
#include "net/HttpProxy.h"

#include <wx/string.h>

#include <atomic>

struct PassportOptions
{
    // The login URL ("passportUrl"); only https URLs are used.
    wxString url;
    // Extra trusted CA bundle ("passportCaFile"); empty: the system's.
    wxString caFile;
    // Enabled only for connection type 2 (gateway through an HTTP proxy).
    HttpProxy proxy;
    // When set and it turns true, the request is abandoned (sign-out while
    // waiting for the login server). Must outlive the call.
    const std::atomic<bool>* stop = nullptr;
    // Whole-request limit in seconds.
    long timeoutSeconds = 30;
};

// Why no ticket came. Only Refused says anything about the password; the
// others are failures to reach a login server that would decide.
enum class PassportFailure {
    None,         // the ticket came
    Refused,      // the login server refused the address or password (401)
    Unreachable,  // no connection to the login server (name, route, refused)
    TimedOut,     // no complete answer in time
    Tls,          // the secure connection failed (certificate, handshake)
    HttpStatus,   // the login server answered something else (5xx, ...)
    ProxyRefused, // the proxy refused us (407)
    NotUsable,    // nothing was sent: not an https URL, or a challenge
                  // that cannot travel in a header
    Stopped,      // the request was abandoned (sign-out)
};

struct PassportResult
{
    // Never logged or stored.
    wxString ticket;
    PassportFailure failure = PassportFailure::None;
    // The system's words for what went wrong (empty on success), e.g.
    // "Connection refused" or "HTTP 503": shown to the user as they are.
    wxString reason;

    bool HasTicket() const { return failure == PassportFailure::None; }
};

// Trades the challenge for a ticket; on failure says which kind it was.
// Neither the password nor the ticket is ever logged.
// Thread: any; blocks up to opts.timeoutSeconds.
PassportResult PassportLogin(const wxString& challenge, const wxString& account,
                             const wxString& password, const PassportOptions& opts);

// Ticket carried by one response header line, or empty when the line is not
// an "Authentication-Info" header with a "from-PP=" value. Exposed for tests
// and fuzzing.
wxString PassportTicketFromHeader(const char* data, size_t length);
