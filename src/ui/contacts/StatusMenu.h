#pragma once
// The menu of presence statuses, each item with its presence picture, as
// the contact panel's status link pops it up. GTK shows the picture of a
// menu item only where the desktop asks for menu pictures (stock GNOME does
// not), and a radio item never; here a status is told by its picture, so
// the items are plain ones that ask for theirs to be shown. The status the
// user is in stands in the status link above the list.
//
// Thread: GUI.
#include <wx/menu.h>

// Appends the eight statuses of the presence table, in its order; item i
// has the id `firstId` + i.
void AppendStatusItems(wxMenu& menu, int firstId);
