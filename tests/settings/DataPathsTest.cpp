/*
 * Tests where DataPaths puts things and how it creates them. Under an overridden data folder it
 * checks the fixed layout and that account names are reduced to one safe folder component. Without
 * the override it checks the XDG fallbacks for the data and picture-cache folders. It also checks
 * that folders it creates are mode 0700, while user-chosen folders keep their own modes.
 */
#include <gtest/gtest.h>

#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/TempFolder.h"
#include "support/ScopedEnv.h"

#include <wx/utils.h>

#include <sys/stat.h>

namespace {

// Returns only the permission bits, or 0 when stat fails, so a missing folder fails any 0700
// comparison.
unsigned Mode(const wxString& path)
{
    struct stat info {};
    if (::stat(path.utf8_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

class DataPathsTest : public ::testing::Test
{
protected:
    // Every fixture test runs against a data folder inside the temporary folder; the empty string
    // in TearDown clears the override again.
    void SetUp() override { DataPaths::SetDataFolderOverride(folder.File("data")); }
    void TearDown() override { DataPaths::SetDataFolderOverride(wxString()); }
    TempFolder folder;
};

} // namespace

TEST_F(DataPathsTest, LayoutBelowTheDataFolder)
{
    const wxString data = folder.File("data");
    EXPECT_EQ(DataPaths::GetDataFolder(), data);
    EXPECT_EQ(DataPaths::GetGlobalSettingsFile(), data + "/globals");
    EXPECT_EQ(DataPaths::GetAccountFolder("a@b.com"), data + "/a@b.com");
    EXPECT_EQ(DataPaths::GetAccountSettingsFile("a@b.com"), data + "/a@b.com/settings");
    EXPECT_EQ(DataPaths::GetContactsSyncFile("a@b.com"), data + "/a@b.com/contacts.sync");
    EXPECT_EQ(DataPaths::GetContactsLocalFile("a@b.com"), data + "/a@b.com/contacts.local");
    EXPECT_EQ(DataPaths::GetDefaultHistoryFolder("a@b.com"), data + "/a@b.com/logs");
    EXPECT_EQ(DataPaths::GetDefaultReceivedFilesFolder("a@b.com"), data + "/a@b.com/files");
}

TEST_F(DataPathsTest, AccountNamesStayOneFolderBelowTheDataFolder)
{
    // Slashes and backslashes become '_', while ".", ".." and the empty name gain a leading '_'.
    // Each result is therefore one folder name and can never climb above the data folder.
    const struct
    {
        const char* account;
        const char* folder;
    } cases[] = {
        {"Alice@Example.com", "Alice@Example.com"}, // as typed, case kept
        {"../../etc", ".._.._etc"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataPaths::AccountFolderName(c.account), c.folder) << c.account;
}

// An absolute XDG_DATA_HOME is used as given. A relative value is ignored, giving the same
// HOME/.local/share fallback as the unset (nullptr) case.
TEST(DataPathsDefault, FollowsXdgDataHome)
{
    TempFolder folder;
    const wxString xdg = folder.File("xdg");
    const wxString home = folder.File("home");
    ScopedEnv homeEnv("HOME", &home);
    {
        ScopedEnv xdgEnv("XDG_DATA_HOME", &xdg);
        EXPECT_EQ(DataPaths::GetDataFolder(), xdg + "/wrenlix");
    }
    {
        const wxString relative = "relative/path";
        ScopedEnv xdgEnv("XDG_DATA_HOME", &relative);
        EXPECT_EQ(DataPaths::GetDataFolder(), home + "/.local/share/wrenlix");
    }
    {
        ScopedEnv xdgEnv("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(DataPaths::GetDataFolder(), home + "/.local/share/wrenlix");
    }
}

TEST(DataPathsDefault, PictureCacheFollowsXdgCacheHomeOrTheOverriddenDataFolder)
{
    TempFolder folder;
    const wxString xdg = folder.File("xdg");
    const wxString home = folder.File("home");
    const wxString relative = "relative/path";
    ScopedEnv homeEnv("HOME", &home);
    struct Case
    {
        const wxString* xdgCache;
        wxString expected;
    };
    const Case cases[] = {
        {&xdg, xdg + "/wrenlix/pictures"},
        {&relative, home + "/.cache/wrenlix/pictures"},
        {nullptr, home + "/.cache/wrenlix/pictures"},
    };
    for (const Case& c : cases) {
        // Each iteration gets its own ScopedEnv for XDG_CACHE_HOME, so every case sees only its
        // own value.
        ScopedEnv xdgEnv("XDG_CACHE_HOME", c.xdgCache);
        EXPECT_EQ(DataPaths::GetPictureCacheFolder(), c.expected);
    }
    // With the data folder overridden, the cache moves under it and XDG_CACHE_HOME no longer
    // matters.
    DataPaths::SetDataFolderOverride(folder.File("data"));
    EXPECT_EQ(DataPaths::GetPictureCacheFolder(), folder.File("data") + "/pictures");
    DataPaths::SetDataFolderOverride(wxString());
}

TEST_F(DataPathsTest, FoldersHoldingUserDataArePrivate)
{
    // Under umask 0022 a plain mkdir would give 0755, so expecting 0700 shows the modes are set
    // explicitly. The old mask is restored afterwards.
    const mode_t oldMask = ::umask(0022);
    ASSERT_TRUE(DataPaths::PrepareDataFolder());
    EXPECT_EQ(Mode(DataPaths::GetDataFolder()), 0700u);

    const wxString account = "alice@example.com";
    ASSERT_TRUE(DataPaths::PrepareAccountFolder(account));
    EXPECT_EQ(Mode(DataPaths::GetAccountFolder(account)), 0700u);

    AccountSettings settings(DataPaths::GetAccountSettingsFile(account));
    DataPaths::PrepareAccountSubfolders(account, settings);
    EXPECT_EQ(Mode(DataPaths::GetDefaultHistoryFolder(account)), 0700u);
    EXPECT_EQ(Mode(DataPaths::GetDefaultReceivedFilesFolder(account)), 0700u);
    ::umask(oldMask);

    // The first sign-in records the absolute history folder; the received
    // files folder stays at its default (empty).
    AccountSettings reread(DataPaths::GetAccountSettingsFile(account));
    // Preparing the subfolders stores the absolute default history path in the settings, while the
    // received-files setting stays empty and resolves to the default folder.
    EXPECT_EQ(reread.GetHistoryFolder(), folder.File("data") + "/alice@example.com/logs");
    EXPECT_EQ(reread.GetFileTransferFolder(), "");
    EXPECT_EQ(DataPaths::GetReceivedFilesFolder(account, reread), folder.File("data") + "/alice@example.com/files");
}

TEST_F(DataPathsTest, FoldersTheUserChoseAreCreatedButLeftAsTheyAre)
{
    const wxString account = "bob@example.com";
    ASSERT_TRUE(DataPaths::PrepareAccountFolder(account));
    const wxString shared = folder.File("shared");
    // The shared folder exists with 0755 beforehand. Preparing must leave that mode alone rather
    // than tighten it to 0700.
    ASSERT_TRUE(wxFileName::Mkdir(shared, 0755));
    // The parent "new" does not exist yet, so preparing must also create the missing intermediate
    // folder.
    const wxString newFolder = folder.File("new/files");

    AccountSettings settings(DataPaths::GetAccountSettingsFile(account));
    settings.SetHistoryFolder(shared);
    settings.SetFileTransferFolder(newFolder);
    DataPaths::PrepareAccountSubfolders(account, settings);

    EXPECT_EQ(Mode(shared), 0755u);
    EXPECT_TRUE(wxFileName::DirExists(newFolder));
    // The chosen paths stay in the settings; they are not replaced by the defaults.
    EXPECT_EQ(settings.GetHistoryFolder(), shared);
    EXPECT_EQ(DataPaths::GetHistoryFolder(account, settings), shared);
    EXPECT_EQ(DataPaths::GetReceivedFilesFolder(account, settings), newFolder);
}
