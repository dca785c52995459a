#pragma once
// The nine 16x16 presence icons, in the order of PresenceStatus::Icon* indices.
#include <wx/bitmap.h>

class wxImageList;

// A new image list holding the nine icons with their masks; the caller owns it.
wxImageList* CreatePresenceImageList();

// One icon by its PresenceStatus::Icon* index; an empty bitmap when out of range.
wxBitmap GetPresenceBitmap(int index);
