/*
 * Converts in both directions between the stored font and colour descriptions (FontSpec,
 * TextColour) and wxWidgets fonts and colours.
 */
#include "app/TextStyle.h"

wxFont MakeFont(const FontSpec& spec)
{
    wxFontStyle style = wxFONTSTYLE_NORMAL;
    if (spec.style == FontSpec::StyleItalic)
        style = wxFONTSTYLE_ITALIC;
    else if (spec.style == FontSpec::StyleSlant)
        style = wxFONTSTYLE_SLANT;

    wxFontWeight weight = wxFONTWEIGHT_NORMAL;
    if (spec.weight == FontSpec::WeightLight)
        weight = wxFONTWEIGHT_LIGHT;
    else if (spec.weight == FontSpec::WeightBold)
        weight = wxFONTWEIGHT_BOLD;

    // A point size of zero or less stands for the default that AccountSettings supplies.
    const int pointSize = spec.pointSize > 0 ? spec.pointSize : AccountSettings::GetDefaultFontPointSize();
    return wxFont(pointSize, wxFONTFAMILY_DEFAULT, style, weight, false, spec.faceName, wxFONTENCODING_DEFAULT);
}

FontSpec MakeFontSpec(const wxFont& font)
{
    FontSpec spec;
    spec.pointSize = font.GetPointSize();
    switch (font.GetStyle()) {
    case wxFONTSTYLE_ITALIC:
        spec.style = FontSpec::StyleItalic;
        break;
    case wxFONTSTYLE_SLANT:
        spec.style = FontSpec::StyleSlant;
        break;
    default:
        spec.style = FontSpec::StyleNormal;
        break;
    }
    const int weight = font.GetNumericWeight();
    // Numeric weights fall into three bands: light (300) or lighter gives Light, semibold (600) or
    // heavier gives Bold, and anything between, such as 500, gives Normal.
    if (weight <= wxFONTWEIGHT_LIGHT)
        spec.weight = FontSpec::WeightLight;
    else if (weight >= wxFONTWEIGHT_SEMIBOLD)
        spec.weight = FontSpec::WeightBold;
    else
        spec.weight = FontSpec::WeightNormal;
    spec.faceName = font.GetFaceName();
    return spec;
}

wxColour MakeColour(const TextColour& colour)
{
    // Each component is narrowed to unsigned char, so values are expected in 0..255, and the
    // result is always opaque.
    return wxColour(static_cast<unsigned char>(colour.red), static_cast<unsigned char>(colour.green),
                    static_cast<unsigned char>(colour.blue), wxALPHA_OPAQUE);
}

TextColour MakeTextColour(const wxColour& colour)
{
    // An invalid colour maps to a default-constructed TextColour.
    if (!colour.IsOk())
        return TextColour();
    return TextColour{colour.Red(), colour.Green(), colour.Blue()};
}
