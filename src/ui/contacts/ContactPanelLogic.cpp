#include "ui/contacts/ContactPanelLogic.h"

#include "engine/MsnContact.h"
#include "engine/PresenceStatus.h"

namespace contactpanel {

int StatusIndexOfMenuId(int id)
{
    const int index = id - kFirstStatusId;
    return index >= 0 && index < PresenceStatus::Count ? index : -1;
}

wxString StatusLinkLabel(const wxString& displayName, int statusIndex)
{
    return displayName + " (" + PresenceStatus::GetDisplayNameAt(statusIndex) + ")";
}

wxString PopupText(const MsnContact& contact)
{
    return contact.GetName() + " (" + PresenceStatus::GetDisplayName(contact.GetShownStatus()) + ")\r\n" +
           contact.GetAddress() + "\r\n";
}

std::vector<wxString> PictureCandidates(const wxString& executableFolder)
{
    const wxString relative = "resource/pictures/wrenlix.png";
    return {executableFolder + "/" + relative, "./" + relative};
}

} // namespace contactpanel
