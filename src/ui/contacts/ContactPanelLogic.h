#pragma once
// The decisions of the contact panel and the contact popup, apart from the
// windows: the status link's text, the popup's text, and where the default
// display picture is looked for.
#include <wx/string.h>

#include <vector>

class MsnContact;

namespace contactpanel {

// Ids of the status menu items: the item for table index i is
// kFirstStatusId + i.
constexpr int kFirstStatusId = 2000;
// Table index of a status menu id; -1 for any other id.
int StatusIndexOfMenuId(int id);

// The menu label of the status at table index `index`, with its access
// key ("&Online", "Be &right back"…); the eight keys differ in both
// languages.
wxString StatusMenuLabel(int index);

// "<name> (<status name>)"; the translated "Offline" for index -1.
wxString StatusLinkLabel(const wxString& displayName, int statusIndex);

// The popup's text: "<name> (<status name>)\r\n<address>\r\n", the status
// of a blocked contact named "Offline".
wxString PopupText(const MsnContact& contact);
// The popup's fixed width in pixels.
constexpr int kPopupWidth = 300;

// Where the default display picture may be: beside the executable's
// resources, then below the working directory.
std::vector<wxString> PictureCandidates(const wxString& executableFolder);

} // namespace contactpanel
