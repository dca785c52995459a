/*
 * Plain helpers for the contact panel: they map status menu ids to table indices and indices to
 * translated labels, build the status link's text and the contact popup's text, and list the paths
 * where the default picture is looked for.
 */
#include "ui/contacts/ContactPanelLogic.h"

#include "engine/MsnContact.h"
#include "engine/PresenceStatus.h"

#include <wx/translation.h>

namespace contactpanel {

int StatusIndexOfMenuId(int id)
{
    // An id below the range gives a negative index and maps to -1; the presenter ignores -1.
    const int index = id - kFirstStatusId;
    return index >= 0 && index < PresenceStatus::Count ? index : -1;
}

wxString StatusMenuLabel(int index)
{
    // In the presence table's order.
    static const char* const kLabels[PresenceStatus::Count] = {
        wxTRANSLATE("&Online"),       wxTRANSLATE("&Busy"),         wxTRANSLATE("&Idle"),
        wxTRANSLATE("Be &right back"), wxTRANSLATE("&Away"),         wxTRANSLATE("On the &phone"),
        wxTRANSLATE("Out to &lunch"), wxTRANSLATE("&Hidden"),
    };
    if (index < 0 || index >= PresenceStatus::Count)
        return wxString();
    return wxGetTranslation(kLabels[index]);
}

wxString StatusLinkLabel(const wxString& displayName, int statusIndex)
{
    return displayName + " (" + PresenceStatus::GetDisplayNameAt(statusIndex) + ")";
}

wxString PopupText(const MsnContact& contact)
{
    // Each line ends with "\r\n".
    return contact.GetName() + " (" + PresenceStatus::GetDisplayName(contact.GetShownStatus()) + ")\r\n" +
           contact.GetAddress() + "\r\n";
}

std::vector<wxString> PictureCandidates(const wxString& executableFolder)
{
    const wxString relative = "resource/pictures/wrenlix.png";
    // The executable's folder is tried first, then a path relative to the working directory.
    return {executableFolder + "/" + relative, "./" + relative};
}

} // namespace contactpanel
