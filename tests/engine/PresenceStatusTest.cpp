/*
 * Checks the PresenceStatus table: the order of its eight codes with their indices and English
 * names, the icon picked for each code, and display names that change only when TranslateNames
 * rebuilds them. The last test installs a wxTranslations holding the build's zh_CN catalog and
 * checks the rebuilt names. It then removes the translations and rebuilds again, so tests run
 * after it see English.
 */
#include <gtest/gtest.h>

#include "engine/PresenceStatus.h"

#include <wx/intl.h>
#include <wx/translation.h>

namespace {

// Index i of kCodes, kEnglish and kChinese is the same status, in the order PresenceStatus numbers
// them.
const char* const kCodes[] = {"NLN", "BSY", "IDL", "BRB", "AWY", "PHN", "LUN", "HDN"};
const char* const kEnglish[] = {"Online", "Busy", "Idle", "Be right back", "Away", "On the phone", "Out to lunch", "Hidden"};
// The shipped simplified Chinese catalog.
const char* const kChinese[] = {"\xe5\x9c\xa8\xe7\xba\xbf",             // 在线
                                "\xe5\xbf\x99\xe7\xa2\x8c",             // 忙碌
                                "\xe7\xa9\xba\xe9\x97\xb2",             // 空闲
                                "\xe9\xa9\xac\xe4\xb8\x8a\xe5\x9b\x9e\xe6\x9d\xa5", // 马上回来
                                "\xe7\xa6\xbb\xe5\xbc\x80",             // 离开
                                "\xe6\x8e\xa5\xe5\x90\xac\xe7\x94\xb5\xe8\xaf\x9d", // 接听电话
                                "\xe5\xa4\x96\xe5\x87\xba\xe5\xb0\xb1\xe9\xa4\x90", // 外出就餐
                                "\xe9\x9a\x90\xe8\xba\xab"};            // 隐身
// Expected name for any code or index outside the table.
const char* const kChineseOffline = "\xe8\x84\xb1\xe6\x9c\xba";         // 脱机

} // namespace

TEST(PresenceStatus, CodesAndIndicesInTableOrder)
{
    for (int i = 0; i < PresenceStatus::Count; ++i) {
        EXPECT_EQ(PresenceStatus::GetCode(i), kCodes[i]);
        EXPECT_EQ(PresenceStatus::IndexOfCode(kCodes[i]), i);
        EXPECT_EQ(PresenceStatus::GetEnglishName(i), kEnglish[i]);
    }
    // Indices past either end give an empty code rather than failing.
    EXPECT_EQ(PresenceStatus::GetCode(-1), "");
    EXPECT_EQ(PresenceStatus::GetCode(8), "");
    // Matching is exact: case counts, a trailing blank is not trimmed, and OFF, FLN, BLK and MSG
    // are not table codes.
    for (const char* other : {"", "OFF", "nln", "FLN", "BLK", "MSG", "NLN "})
        EXPECT_EQ(PresenceStatus::IndexOfCode(other), -1) << other;
}

TEST(PresenceStatus, IconIndexOfEveryCode)
{
    // NLN and BSY get icons of their own, the five away-like states share 2, and HDN shares 3 with
    // every unknown code. BLK and MSG have icons even though they are not in the table.
    const struct
    {
        const char* code;
        int icon;
    } cases[] = {
        {"NLN", 0}, {"BSY", 1}, {"AWY", 2}, {"IDL", 2}, {"PHN", 2}, {"LUN", 2}, {"BRB", 2},
        {"MSG", 5}, {"BLK", 4}, {"HDN", 3}, {"", 3}, {"OFF", 3}, {"FLN", 3}, {"nln", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresenceStatus::GetIconIndex(c.code), c.icon) << '"' << c.code << '"';
}

TEST(PresenceStatus, NamesFollowTheCatalogWhenRetranslated)
{
    // English: no catalog loaded.
    PresenceStatus::TranslateNames();
    for (int i = 0; i < PresenceStatus::Count; ++i)
        EXPECT_EQ(PresenceStatus::GetDisplayName(kCodes[i]), kEnglish[i]);
    // BLK has an icon but no name, so it falls back to Offline like any unknown code.
    for (const char* other : {"", "OFF", "BLK", "XYZ"})
        EXPECT_EQ(PresenceStatus::GetDisplayName(other), "Offline") << other;

    // wxTranslations::Set takes ownership of this object, so it is not deleted here.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(WRENLIX_BINARY_DIR "/resource/lang");
    translations->SetLanguage("zh_CN");
    // ASSERT stops the test if the catalog is missing, because every later check would otherwise
    // compare Chinese against English.
    ASSERT_TRUE(translations->AddCatalog("wrn")) << "the build's zh_CN catalog";

    // Nothing changes until the table is rebuilt after the language change.
    EXPECT_EQ(PresenceStatus::GetDisplayName("NLN"), "Online");
    PresenceStatus::TranslateNames();
    for (int i = 0; i < PresenceStatus::Count; ++i)
        EXPECT_EQ(PresenceStatus::GetDisplayNameAt(i), wxString::FromUTF8(kChinese[i])) << kCodes[i];
    EXPECT_EQ(PresenceStatus::GetDisplayName("OFF"), wxString::FromUTF8(kChineseOffline));
    // An out-of-range index gets the offline name, just as an unknown code does.
    EXPECT_EQ(PresenceStatus::GetDisplayNameAt(-1), wxString::FromUTF8(kChineseOffline));

    // Removing the translations and rebuilding restores English for tests that run later in this
    // process.
    wxTranslations::Set(nullptr);
    PresenceStatus::TranslateNames();
    EXPECT_EQ(PresenceStatus::GetDisplayName("BRB"), "Be right back");
}
