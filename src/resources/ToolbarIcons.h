#pragma once
// The main window's 16x16 toolbar pictures.
#include <wx/bitmap.h>

enum class ToolbarIcon
{
    AddContact,
    SendFile,
    Options,
    Transfers,
};

wxBitmap GetToolbarBitmap(ToolbarIcon icon);
