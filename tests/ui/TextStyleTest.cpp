/*
 * Converts stored font and colour specs to toolkit objects and back, checking that each case's
 * values survive the round trip; both tests need a display.
 */
#include "app/GuiTestSupport.h"
#include "ui/conversations/TextStyle.h"

#include <gtest/gtest.h>

TEST(TextStyle, StoredFontCodesSurviveTheToolkitFont)
{
    WRENLIX_REQUIRE_DISPLAY();
    const FontSpec cases[] = {
        {12, FontSpec::StyleNormal, FontSpec::WeightNormal, ""},
        {9, FontSpec::StyleItalic, FontSpec::WeightBold, "DejaVu Sans"},
        {14, FontSpec::StyleSlant, FontSpec::WeightLight, "DejaVu Serif"},
    };
    for (const FontSpec& fontSpec : cases) {
        const wxFont font = MakeFont(fontSpec);
        ASSERT_TRUE(font.IsOk());
        FontSpec back = MakeFontSpec(font);
        if (fontSpec.faceName.empty())
            back.faceName.clear(); // the toolkit names its default face
        // On a mismatch, the message names the case by its point size, style and weight codes.
        EXPECT_EQ(back, fontSpec) << fontSpec.pointSize << " " << fontSpec.style << " " << fontSpec.weight;
    }
    // Codes the store does not know read as normal.
    const wxFont odd = MakeFont(FontSpec{10, 5, 400, ""});
    EXPECT_EQ(odd.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(odd.GetWeight(), wxFONTWEIGHT_NORMAL);
}

TEST(TextStyle, ColoursAreOpaqueAndRoundTrip)
{
    WRENLIX_REQUIRE_DISPLAY();
    const wxColour colour = MakeColour(TextColour{200, 100, 50});
    EXPECT_EQ(colour.Red(), 200);
    EXPECT_EQ(colour.Green(), 100);
    EXPECT_EQ(colour.Blue(), 50);
    EXPECT_EQ(colour.Alpha(), wxALPHA_OPAQUE);
    // The extra parentheses keep the macro from splitting the braced initializer at its commas.
    EXPECT_EQ(MakeTextColour(colour), (TextColour{200, 100, 50}));
    // A default-constructed TextColour round-trips as black, with all three channels zero.
    EXPECT_EQ(MakeTextColour(MakeColour(TextColour{})), (TextColour{0, 0, 0}));
}
