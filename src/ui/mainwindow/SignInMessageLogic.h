#pragma once
// What the user is told when an account could not sign in or stopped being
// signed in: one whole translated sentence per kind of failure, with the
// server's HOST:PORT, the address, and the system's reason put in where
// they belong. Empty for SignInFailure::None.
//
// Thread: GUI (it reads the current catalog).
#include <wx/string.h>

#include "engine/SignInFailure.h"

wxString SignInMessage(const SignInFailureInfo& failure);
