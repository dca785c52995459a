/*
 * Converts between stored font and colour descriptions (FontSpec, TextColour, ChatStyle, RunLook)
 * and the toolkit's fonts and colours. Fonts made from a FontSpec or a RunLook take the account's
 * default point size when theirs is zero or less. A ChatStyle becomes a font by way of a RunLook.
 * So received styles and transcript looks share one font path.
 */
#include "ui/conversations/TextStyle.h"

wxFont MakeFont(const FontSpec& fontSpec)
{
    wxFontStyle style = wxFONTSTYLE_NORMAL;
    if (fontSpec.style == FontSpec::StyleItalic)
        style = wxFONTSTYLE_ITALIC;
    else if (fontSpec.style == FontSpec::StyleSlant)
        style = wxFONTSTYLE_SLANT;

    wxFontWeight weight = wxFONTWEIGHT_NORMAL;
    if (fontSpec.weight == FontSpec::WeightLight)
        weight = wxFONTWEIGHT_LIGHT;
    else if (fontSpec.weight == FontSpec::WeightBold)
        weight = wxFONTWEIGHT_BOLD;

    // For example, a FontSpec with pointSize 0 yields a font at GetDefaultFontPointSize().
    const int pointSize = fontSpec.pointSize > 0 ? fontSpec.pointSize : AccountSettings::GetDefaultFontPointSize();
    return wxFont(pointSize, wxFONTFAMILY_DEFAULT, style, weight, false, fontSpec.faceName, wxFONTENCODING_DEFAULT);
}

FontSpec MakeFontSpec(const wxFont& font)
{
    FontSpec fontSpec;
    fontSpec.pointSize = font.GetPointSize();
    switch (font.GetStyle()) {
    case wxFONTSTYLE_ITALIC:
        fontSpec.style = FontSpec::StyleItalic;
        break;
    case wxFONTSTYLE_SLANT:
        fontSpec.style = FontSpec::StyleSlant;
        break;
    default:
        fontSpec.style = FontSpec::StyleNormal;
        break;
    }
    // The numeric weight is put into three bands: light or lighter reads as light, semibold or
    // heavier reads as bold, and anything between reads as normal. So a medium font reads back as
    // normal.
    const int weight = font.GetNumericWeight();
    if (weight <= wxFONTWEIGHT_LIGHT)
        fontSpec.weight = FontSpec::WeightLight;
    else if (weight >= wxFONTWEIGHT_SEMIBOLD)
        fontSpec.weight = FontSpec::WeightBold;
    else
        fontSpec.weight = FontSpec::WeightNormal;
    fontSpec.faceName = font.GetFaceName();
    return fontSpec;
}

wxColour MakeColour(const TextColour& colour)
{
    // Each component is narrowed to the unsigned byte that the toolkit colour takes.
    return wxColour(static_cast<unsigned char>(colour.red), static_cast<unsigned char>(colour.green),
                    static_cast<unsigned char>(colour.blue), wxALPHA_OPAQUE);
}

TextColour MakeTextColour(const wxColour& colour)
{
    // An invalid colour yields a default TextColour instead of components read from it.
    if (!colour.IsOk())
        return TextColour();
    return TextColour{colour.Red(), colour.Green(), colour.Blue()};
}

wxFont MakeFont(const ChatStyle& style)
{
    return MakeFont(MakeLook(style));
}

wxColour MakeColour(const ChatStyle& style)
{
    return wxColour(style.red, style.green, style.blue, wxALPHA_OPAQUE);
}

OwnChatStyle ReadOwnChatStyle(const AccountSettings* settings)
{
    // Without settings the font keeps only the default point size, and the colour stays a
    // default-constructed TextColour.
    FontSpec font;
    font.pointSize = AccountSettings::GetDefaultFontPointSize();
    TextColour colour;
    if (settings) {
        font = settings->GetFont();
        colour = settings->GetTextColour();
    }
    return OwnChatStyle{MakeFont(font), MakeColour(colour)};
}

RunLook MakeLook(const ChatStyle& style)
{
    RunLook look;
    // The face is kept as UTF-8 in the look, and MakeFont(RunLook) turns it back with FromUTF8.
    look.face = style.fontName.utf8_string();
    look.pointSize = style.pointSize;
    look.bold = style.bold;
    look.italic = style.italic;
    look.underline = style.underline;
    look.red = style.red;
    look.green = style.green;
    look.blue = style.blue;
    return look;
}

RunLook MakeLook(const wxFont& font, const wxColour& colour)
{
    RunLook look;
    // An invalid font or colour leaves the matching look fields at their defaults: empty face,
    // size 0, no effects, components 0.
    if (font.IsOk()) {
        look.face = font.GetFaceName().utf8_string();
        look.pointSize = font.GetPointSize();
        // RunLook has only two flags here, so semibold or heavier counts as bold, and any style
        // other than normal (italic or slant) counts as italic.
        look.bold = font.GetNumericWeight() >= wxFONTWEIGHT_SEMIBOLD;
        look.italic = font.GetStyle() != wxFONTSTYLE_NORMAL;
        look.underline = font.GetUnderlined();
    }
    if (colour.IsOk()) {
        look.red = colour.Red();
        look.green = colour.Green();
        look.blue = colour.Blue();
    }
    return look;
}

wxFont MakeFont(const RunLook& look)
{
    const int pointSize = look.pointSize > 0 ? look.pointSize : AccountSettings::GetDefaultFontPointSize();
    wxFont font(pointSize, wxFONTFAMILY_DEFAULT, look.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL,
                look.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL, look.underline, wxString::FromUTF8(look.face),
                wxFONTENCODING_DEFAULT);
    // When the toolkit cannot make the requested font, a plain font of the same size in the
    // default family is returned. That font drops the face, italic, bold and underline.
    return font.IsOk() ? font : wxFont(pointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}
