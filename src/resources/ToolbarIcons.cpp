/*
 * Builds a new bitmap on each call from the XPM table, indexed by the ToolbarIcon value.
 */
#include "resources/ToolbarIcons.h"

#include "resources/ToolbarIcons.xpm"

static_assert(sizeof(toolbar_icons_xpm) / sizeof(toolbar_icons_xpm[0]) == int(ToolbarIcon::Transfers) + 1,
              "one picture per toolbar icon");

wxBitmap GetToolbarBitmap(ToolbarIcon icon)
{
    return wxBitmap(toolbar_icons_xpm[static_cast<int>(icon)]);
}
