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

// Returns the ticket, or the empty string for any failure (bad URL, refused
// connection, untrusted certificate, wrong credentials, time-out, stop).
// Neither the password nor the ticket is ever logged.
// Thread: any; blocks up to opts.timeoutSeconds.
wxString PassportLogin(const wxString& challenge, const wxString& account,
                       const wxString& password, const PassportOptions& opts);

// Ticket carried by one response header line, or empty when the line is not
// an "Authentication-Info" header with a "from-PP=" value. Exposed for tests
// and fuzzing.
wxString PassportTicketFromHeader(const char* data, size_t length);
