#include "ui/contacts/StatusMenu.h"

#include "engine/PresenceStatus.h"
#include "resources/PresenceIcons.h"

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

// Asks GTK to show the item's picture whatever the desktop's setting. The
// toolkit makes the GTK item when the item is appended; the call is looked
// up in the GTK library the toolkit already loaded.
void ShowPicture(wxMenuItem& item)
{
#ifdef __WXGTK__
    using SetAlwaysShowImage = void (*)(void* menuItem, int always);
    static const auto setAlways = reinterpret_cast<SetAlwaysShowImage>(
        dlsym(RTLD_DEFAULT, "gtk_image_menu_item_set_always_show_image"));
    if (setAlways && item.GetMenuItem())
        setAlways(item.GetMenuItem(), 1);
#else
    (void)item;
#endif
}

} // namespace

void AppendStatusItems(wxMenu& menu, int firstId)
{
    for (int i = 0; i < PresenceStatus::Count; ++i) {
        auto* item = new wxMenuItem(&menu, firstId + i, PresenceStatus::GetDisplayNameAt(i));
        item->SetBitmap(GetPresenceBitmap(PresenceStatus::GetIconIndex(PresenceStatus::GetCode(i))));
        menu.Append(item);
        ShowPicture(*item);
    }
}
