#pragma once
// Conversions between the account settings' plain font and colour values
// and the toolkit's objects, for the conversation views.
//
// Stored font codes: style 90 normal, 93 italic, 94 slanted; weight 90
// normal, 91 light, 92 bold. The toolkit's own weight numbers differ (it
// counts 100..900), so the weight is mapped both ways; any other stored
// code reads as normal.
#include "engine/ChatStyle.h"
#include "settings/AccountSettings.h"
#include "ui/conversations/TranscriptLogic.h"

#include <wx/colour.h>
#include <wx/font.h>

// Point size, default family, style, weight, not underlined, face name
// (empty: the default face), default encoding.
wxFont MakeFont(const FontSpec& fontSpec);
FontSpec MakeFontSpec(const wxFont& font);

// Opaque colour from the three components.
wxColour MakeColour(const TextColour& colour);
TextColour MakeTextColour(const wxColour& colour);

// The font and colour of a received line (face, size, effects and colour
// as the message carried them).
wxFont MakeFont(const ChatStyle& style);
wxColour MakeColour(const ChatStyle& style);

// The user's own chat font and colour as the account settings hold them
// now (the defaults without settings).
struct OwnChatStyle
{
    wxFont font;
    wxColour colour;
};
OwnChatStyle ReadOwnChatStyle(const AccountSettings* settings);

// The transcript's looks: from a received line's style (no font object is
// made for it), from a font and colour, and the font to draw a look with.
RunLook MakeLook(const ChatStyle& style);
RunLook MakeLook(const wxFont& font, const wxColour& colour);
wxFont MakeFont(const RunLook& look);
