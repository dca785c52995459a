#include "ui/contacts/StatusMenu.h"

#include "engine/PresenceStatus.h"
#include "ui/contacts/ContactPanelLogic.h"

void AppendStatusItems(wxMenu& menu, int firstId, int currentIndex)
{
    for (int i = 0; i < PresenceStatus::Count; ++i)
        menu.AppendRadioItem(firstId + i, contactpanel::StatusMenuLabel(i));
    CheckStatusItem(menu, firstId, currentIndex);
}

void CheckStatusItem(wxMenu& menu, int firstId, int currentIndex)
{
    // A radio group always has one item on; with no status known the
    // first stays on as the toolkit set it.
    if (currentIndex >= 0 && currentIndex < PresenceStatus::Count)
        menu.Check(firstId + currentIndex, true);
}
