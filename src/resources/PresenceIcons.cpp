/*
 * Makes presence bitmaps from their XPM table by icon index, and fills a new image list with all
 * of them in index order.
 */
#include "resources/PresenceIcons.h"

#include "engine/PresenceStatus.h"

#include <wx/imaglist.h>

#include "resources/PresenceIcons.xpm"

static_assert(sizeof(presence_icons_xpm) / sizeof(presence_icons_xpm[0]) == PresenceStatus::IconCount,
              "one picture per presence icon index");

wxBitmap GetPresenceBitmap(int index)
{
    if (index < 0 || index >= PresenceStatus::IconCount)
        return wxBitmap();
    return wxBitmap(presence_icons_xpm[index]);
}

wxImageList* CreatePresenceImageList()
{
    // The list is 16x16 with masks and is sized up front for IconCount entries.
    auto* list = new wxImageList(16, 16, true, PresenceStatus::IconCount);
    for (int i = 0; i < PresenceStatus::IconCount; ++i)
        list->Add(GetPresenceBitmap(i));
    return list;
}
