#pragma once
// The menu of presence statuses, as the contact panel's status link pops
// it up and as "My Status" in the File and tray menus shows it: the eight
// statuses as radio items with access keys, the current one checked.
//
// Thread: GUI.
#include <wx/menu.h>

// Appends the eight statuses of the presence table, in its order; item i
// has the id `firstId` + i. The item of `currentIndex` is checked (none for
// -1).
void AppendStatusItems(wxMenu& menu, int firstId, int currentIndex);
// Checks the item of `currentIndex` among items appended as above.
void CheckStatusItem(wxMenu& menu, int firstId, int currentIndex);
