#pragma once
// What the user is told when an account could not sign in or stopped being
// signed in: one whole translated sentence per kind of failure, with the
// server's HOST:PORT and the address put in where they belong (empty for
// SignInFailure::None); the system's own reason, untranslated, only on a
// "Details" line of its own.
//
// Thread: GUI (it reads the current catalog).
#include <wx/string.h>

#include "engine/SignInFailure.h"

wxString SignInMessage(const SignInFailureInfo& failure);
// "Details: <the system's reason>" for a server that cannot be reached;
// empty when there is none.
wxString SignInDetails(const SignInFailureInfo& failure);
