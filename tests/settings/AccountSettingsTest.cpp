/*
 * Tests the per-account settings stored in one file. A fresh file reads back defaults and is not
 * created by reading. Each setter writes through, so a second instance on the same path sees the
 * values at once, and the raw SettingsFile shows the numeric stored form. Out-of-range colour
 * components are clamped, and two paths keep their values apart.
 */
#include <gtest/gtest.h>

#include "settings/AccountSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"

TEST(AccountSettings, FreshAccountReadsDefaults)
{
    TempFolder folder;
    // The default point size is static and must be set before construction; the fresh font then
    // reads 13.
    AccountSettings::SetDefaultFontPointSize(13);
    AccountSettings settings(folder.File("settings"));
    EXPECT_EQ(settings.GetDisplayName(), "");
    EXPECT_EQ(settings.GetPersonalMessage(), "");
    EXPECT_EQ(settings.GetContactVersion(), "0 0");
    EXPECT_EQ(settings.GetTextColour(), (TextColour{0, 0, 0}));
    const FontSpec font = settings.GetFont();
    EXPECT_EQ(font.pointSize, 13);
    // With nothing stored, style and weight both read the raw value 90.
    EXPECT_EQ(font.style, 90);
    EXPECT_EQ(font.weight, 90);
    EXPECT_EQ(font.faceName, "");
    EXPECT_FALSE(settings.GetShowNewLine());
    EXPECT_FALSE(settings.GetShowTimeStamp());
    EXPECT_TRUE(settings.GetShowEmoticons());
    EXPECT_FALSE(settings.GetKeepHistory());
    EXPECT_EQ(settings.GetHistoryFolder(), "");
    EXPECT_EQ(settings.GetFileTransferFolder(), "");
    // Reading writes nothing.
    EXPECT_FALSE(wxFileName::FileExists(folder.File("settings")));
}

TEST(AccountSettings, EverySetterIsOnDiskBeforeItReturns)
{
    TempFolder folder;
    const wxString name = folder.File("settings");
    AccountSettings writer(name);
    // Non-ASCII UTF-8 bytes check that the display name survives a round trip unchanged.
    writer.SetDisplayName(wxString::FromUTF8("Al \xe5\xb0\x8f\xe6\x98\x8e"));
    writer.SetPersonalMessage("busy week");
    writer.SetContactVersion("12 34");
    writer.SetTextColour(TextColour{200, 100, 50});
    writer.SetFont(FontSpec{14, FontSpec::StyleItalic, FontSpec::WeightBold, "DejaVu Sans"});
    writer.SetShowNewLine(true);
    writer.SetShowTimeStamp(true);
    writer.SetShowEmoticons(false);
    writer.SetKeepHistory(true);
    writer.SetHistoryFolder("/tmp/history");
    writer.SetFileTransferFolder("/tmp/files");

    // A second instance opened while the writer is still alive already sees every value, which
    // shows that no flush or destructor is needed.
    AccountSettings reader(name);
    EXPECT_EQ(reader.GetDisplayName(), wxString::FromUTF8("Al \xe5\xb0\x8f\xe6\x98\x8e"));
    EXPECT_EQ(reader.GetPersonalMessage(), "busy week");
    EXPECT_EQ(reader.GetContactVersion(), "12 34");
    EXPECT_EQ(reader.GetTextColour(), (TextColour{200, 100, 50}));
    EXPECT_EQ(reader.GetFont(), (FontSpec{14, FontSpec::StyleItalic, FontSpec::WeightBold, "DejaVu Sans"}));
    EXPECT_TRUE(reader.GetShowNewLine());
    EXPECT_TRUE(reader.GetShowTimeStamp());
    EXPECT_FALSE(reader.GetShowEmoticons());
    EXPECT_TRUE(reader.GetKeepHistory());
    EXPECT_EQ(reader.GetHistoryFolder(), "/tmp/history");
    EXPECT_EQ(reader.GetFileTransferFolder(), "/tmp/files");

    // The stored form other programs and older files share.
    SettingsFile raw(name);
    EXPECT_EQ(raw.ReadString("color.red"), "200");
    // Enum values are stored as numbers: the italic style reads "93", the bold weight "92", and
    // true is stored as "1".
    EXPECT_EQ(raw.ReadString("font.style"), "93");
    EXPECT_EQ(raw.ReadString("font.weight"), "92");
    EXPECT_EQ(raw.ReadString("font.name"), "DejaVu Sans");
    EXPECT_EQ(raw.ReadString("keepHistory"), "1");
}

TEST(AccountSettings, ColourComponentsOutOfRangeAreClamped)
{
    TempFolder folder;
    const wxString name = folder.File("settings");
    {
        SettingsFile raw(name);
        raw.WriteInt("color.red", 300);
        raw.WriteInt("color.green", -5);
        raw.WriteString("color.blue", "blue");
    }
    // 300 is clamped down to 255, -5 up to 0, and the non-numeric "blue" reads as 0.
    EXPECT_EQ(AccountSettings(name).GetTextColour(), (TextColour{255, 0, 0}));
}

TEST(AccountSettings, TwoAccountsKeepSeparateFiles)
{
    TempFolder folder;
    AccountSettings alice(folder.File("alice"));
    // Each path has its own file, so the two values never overwrite each other.
    AccountSettings bob(folder.File("bob"));
    alice.SetContactVersion("1 1");
    bob.SetContactVersion("2 2");
    EXPECT_EQ(AccountSettings(folder.File("alice")).GetContactVersion(), "1 1");
    EXPECT_EQ(AccountSettings(folder.File("bob")).GetContactVersion(), "2 2");
}
