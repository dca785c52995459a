#pragma once
// The addresses this program's engines are signed in with, or signing in
// with: at most one engine per address, so two pages of one program never
// throw each other off the service. Process-wide.
//
// Thread: any (one lock guards the table).
#include <wx/string.h>

class AccountClaims
{
public:
    // Claims `address` for `owner` (dropping any other address the owner
    // held). False, and nothing changes, when another owner holds it.
    // Addresses compare without regard to case, as the service compares
    // them.
    static bool Claim(const wxString& address, const void* owner);
    // Gives up what `owner` holds; nothing when it holds nothing.
    static void Release(const void* owner);
    // The owner holding `address`, or null.
    static const void* FindOwner(const wxString& address);
};
