#pragma once
// The four contact lists an account keeps at the server, and their codes
// on the wire ("FL", "AL", "BL", "RL").
#include <optional>

#include <wx/string.h>

enum class MsnList
{
    Forward, // the user's contacts
    Allow,   // may see the user's presence and talk to the user
    Block,   // may not
    Reverse, // have the user on their forward list
};

wxString ListCode(MsnList list);
// Nothing for any other text.
std::optional<MsnList> ParseListCode(const wxString& code);
