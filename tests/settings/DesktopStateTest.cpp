// What the desktop program keeps of itself between runs: the main window's
// place, the folded contact groups of each account, the lock that keeps one
// program per data folder, and settings writers that never share a
// temporary file.
#include <gtest/gtest.h>

#include "settings/AccountSettings.h"
#include "settings/FolderLock.h"
#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"

#include <wx/dir.h>

#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(WindowPlacement, IsUnknownUntilStoredThenComesBackWhole)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    EXPECT_FALSE(GlobalSettings(name).GetWindowPlacement().known);
    EXPECT_EQ(GlobalSettings(name).GetWindowPlacement().splitterPosition, -1);

    WindowPlacement stored;
    stored.known = true;
    stored.x = -20;
    stored.y = 40;
    stored.width = 1024;
    stored.height = 700;
    stored.maximized = true;
    stored.splitterPosition = 260;
    GlobalSettings(name).SetWindowPlacement(stored);

    const WindowPlacement read = GlobalSettings(name).GetWindowPlacement();
    EXPECT_TRUE(read.known);
    EXPECT_EQ(read.x, -20);
    EXPECT_EQ(read.y, 40);
    EXPECT_EQ(read.width, 1024);
    EXPECT_EQ(read.height, 700);
    EXPECT_TRUE(read.maximized);
    EXPECT_EQ(read.splitterPosition, 260);

    // A size that cannot be a window's is no placement.
    for (const char* bad : {"0", "-5", "wide"}) {
        SettingsFile(name).WriteString(GlobalSettings::KeyWindowWidth, bad);
        EXPECT_FALSE(GlobalSettings(name).GetWindowPlacement().known) << bad;
    }
}

TEST(GroupsOpenOrClosed, AreKeptPerAccountAndUnknownUntilTheUserChose)
{
    TempFolder folder;
    AccountSettings alice(folder.File("alice"));
    AccountSettings bob(folder.File("bob"));
    EXPECT_EQ(alice.IsGroupOpen("1"), std::nullopt);

    alice.SetGroupOpen("1", false);
    alice.SetGroupOpen("5", true);
    alice.SetGroupOpen("7", false);
    bob.SetGroupOpen("2", false);
    alice.SetGroupOpen("1", true);
    alice.SetGroupOpen("7", false);

    AccountSettings aliceAgain(folder.File("alice"));
    EXPECT_EQ(aliceAgain.GetOpenGroups(), (std::set<wxString>{"1", "5"}));
    EXPECT_EQ(aliceAgain.GetClosedGroups(), (std::set<wxString>{"7"}));
    EXPECT_EQ(aliceAgain.IsGroupOpen("1"), true);
    EXPECT_EQ(aliceAgain.IsGroupOpen("7"), false);
    EXPECT_EQ(aliceAgain.IsGroupOpen("2"), std::nullopt) << "bob's group is bob's";
    EXPECT_EQ(AccountSettings(folder.File("bob")).IsGroupOpen("2"), false);

    // Ids that could not be read back are not written; blanks in the file
    // are no ids.
    aliceAgain.SetGroupOpen("a,b", true);
    aliceAgain.SetGroupOpen("", true);
    EXPECT_EQ(AccountSettings(folder.File("alice")).GetOpenGroups(), (std::set<wxString>{"1", "5"}));
    SettingsFile(folder.File("alice")).WriteString(AccountSettings::KeyOpenGroups, " x ,, y");
    EXPECT_EQ(AccountSettings(folder.File("alice")).GetOpenGroups(), (std::set<wxString>{"x", "y"}));
}

TEST(FolderLock, OneExclusiveHolderOrManySharedOnes)
{
    TempFolder folder;
    const struct
    {
        FolderLock::Mode first;
        FolderLock::Mode second;
        bool secondHeld;
    } cases[] = {
        {FolderLock::Mode::Exclusive, FolderLock::Mode::Exclusive, false},
        {FolderLock::Mode::Exclusive, FolderLock::Mode::Shared, false},
        {FolderLock::Mode::Shared, FolderLock::Mode::Exclusive, false},
        {FolderLock::Mode::Shared, FolderLock::Mode::Shared, true},
    };
    for (const auto& c : cases) {
        FolderLock first(folder.Path(), c.first);
        ASSERT_TRUE(first.IsHeld());
        EXPECT_EQ(FolderLock(folder.Path(), c.second).IsHeld(), c.secondHeld);
    }
    // Released with its holder, and held across processes: a child sees
    // the parent's lock.
    FolderLock held(folder.Path(), FolderLock::Mode::Exclusive);
    ASSERT_TRUE(held.IsHeld());
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(FolderLock(folder.Path(), FolderLock::Mode::Shared).IsHeld() ? 1 : 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child took a held lock";

    EXPECT_FALSE(FolderLock(folder.Path() + "/missing", FolderLock::Mode::Shared).IsHeld());
}

TEST(SettingsFile, TwoWritersOfOneFileNeverShareATemporaryFile)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    // Two programs writing one settings file, as two instances started on
    // one data folder would: each write replaces the file whole, and
    // interleaved writers must each leave a complete file and nothing
    // beside it.
    SettingsFile first(name);
    SettingsFile second(name);
    const pid_t child = ::fork();
    if (child == 0) {
        for (int i = 0; i < 200; ++i)
            second.WriteString("b", wxString::Format("%d", i));
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    for (int i = 0; i < 200; ++i)
        first.WriteString("a", wxString::Format("%d", i));
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    SettingsFile reader(name);
    const wxString last = reader.ReadString("b", reader.ReadString("a"));
    EXPECT_TRUE(last == "199") << last;

    wxArrayString files;
    wxDir::GetAllFiles(folder.Path(), &files, wxString(), wxDIR_FILES);
    EXPECT_EQ(files.size(), 1u);
}
