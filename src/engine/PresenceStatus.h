#pragma once
// The presence codes an account can take, their display names in the
// interface language, and the icon each one is drawn with. Shared by every
// account and view.
//
// Display names are looked up in the current translation catalog when the
// table is (re)built: at start-up and after every language change. Any code
// outside the table, the empty code included, is shown as "Offline".
//
// Thread: reads from any thread; TranslateNames on the GUI thread.
#include <wx/string.h>

class PresenceStatus
{
public:
    // Table order: the order of the sign-in form's status choice and of the
    // own-status menu.
    static constexpr int Count = 8;

    // Positions in the shared nine-icon list (image-list indices).
    static constexpr int IconOnline = 0;
    static constexpr int IconBusy = 1;
    static constexpr int IconAway = 2;    // also idle, be right back, phone, lunch
    static constexpr int IconOffline = 3; // also hidden and every unknown code
    static constexpr int IconBlocked = 4;
    static constexpr int IconMessage = 5;   // a page with an unread message
    static constexpr int IconGroupChat = 6; // a conversation with several partners
    static constexpr int IconGroupCollapsed = 7;
    static constexpr int IconGroupExpanded = 8;
    static constexpr int IconCount = 9;

    // "NLN", "BSY", "IDL", "BRB", "AWY", "PHN", "LUN", "HDN"; empty when out
    // of range.
    static wxString GetCode(int index);
    // Exact, case-sensitive; -1 when the code is not in the table.
    static int IndexOfCode(const wxString& code);

    // The English catalog key of the name at index ("Online" ...).
    static wxString GetEnglishName(int index);
    // Translated name at index; the translated "Offline" when out of range.
    static wxString GetDisplayNameAt(int index);
    // Translated name of a code; the translated "Offline" for unknown codes.
    static wxString GetDisplayName(const wxString& code);

    // Re-reads every name from the current catalog.
    static void TranslateNames();

    static int GetIconIndex(const wxString& code);
};
