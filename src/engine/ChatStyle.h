#pragma once
// Font and colour of a chat line, without any GUI type: the core cannot
// use wxFont/wxColour. The views turn it into their own objects.

#include <cstdint>

#include <wx/string.h>

struct ChatStyle
{
    wxString fontName;
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
