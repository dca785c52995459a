// The contact-list cache files: every name and address a server may send
// reads back exactly, ordinary files stay what the toolkit's settings-file
// class writes and reads, the files are private and replaced whole, and a
// burst of changes costs one write.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <wx/fileconf.h>

#include "ManualClock.h"
#include "MessengerHarness.h"
#include "engine/ContactCacheFile.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnGroup.h"
#include "engine/MsnMessenger.h"
#include "protocol/ServerConnection.h"
#include "settings/DataPaths.h"

using testsupport::Feed;

namespace {

// Each test gets its own data folder as a fixture member, with the two cache file paths inside it.
class ContactCacheTest : public ::testing::Test
{
protected:
    wxString SyncFile() const { return folder.GetPath() + "/contacts.sync"; }
    wxString LocalFile() const { return folder.GetPath() + "/contacts.local"; }

    testsupport::TempDataFolder folder;
};

TEST_F(ContactCacheTest, EveryNameAndAddressReadsBackExactly)
{
    // These group names would break an unescaped settings file: path separators, '=', section
    // brackets, surrounding spaces, backslashes, line ends, comment characters, an empty name,
    // non-ASCII text and quotes.
    const wxString groupNames[] = {
        "Friends/list", "a=b", "[x]", " lead", "trail ", "back\\slash", "new\nline\r", "semi;colon", "#hash",
        "..", "", wxString::FromUTF8("\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "de \xe5\x8f\x8b"), "quote\"d", "100%",
    };
    const wxString addresses[] = {
        "x/../dave@example.com", "dave@example.com", "a b@x", "q\"uote@x", "[section]@x", "=@x", "./x", "x\\y",
    };
    // "$HOME" checks that reading back does not expand it as an environment variable, which the
    // toolkit's settings class does by default.
    const wxString names[] = {
        "Plain", " leading", "trailing ", "\"quoted\"", "two\r\nlines", "tab\there", "$HOME", "back\\slash", "",
    };
    {
        // The list is destroyed before reading back, so only what reached the files can be
        // compared.
        MsnContactList list(SyncFile(), LocalFile());
        int n = 0;
        for (const wxString& name : groupNames)
            list.StoreGroup(wxString::Format("g%d", n++), name);
        n = 0;
        for (const wxString& address : addresses) {
            // Names cycle through the array, and the nickname is offset by 3 so the two differ:
            // contact 0 gets "Plain" with nickname "\"quoted\"!". The added "!" means even an
            // empty name gives a non-empty nickname.
            MsnContact contact(address, names[n % (sizeof names / sizeof names[0])]);
            // Each id holds a space, a slash and a newline, and the lists value n + 1 differs per
            // contact.
            contact.SetId(wxString::Format("id %d/\n", n));
            contact.SetGroups({"g1", "g2"});
            contact.SetLists(n + 1);
            list.StoreContact(contact);
            list.SetNickname(address, names[(n + 3) % (sizeof names / sizeof names[0])] + "!");
            ++n;
        }
        list.MarkSyncChanged();
        list.WriteChanges();
    }
    MsnContactList back(SyncFile(), LocalFile());
    back.LoadSync();
    back.LoadLocal();
    // Checking the counts catches a name split into extra entries or dropped on reading.
    ASSERT_EQ(back.GetGroups().size(), sizeof groupNames / sizeof groupNames[0]);
    int n = 0;
    for (const wxString& name : groupNames) {
        auto group = back.FindGroup(wxString::Format("g%d", n++));
        ASSERT_TRUE(group) << name;
        EXPECT_EQ(group->GetName(), name);
    }
    ASSERT_EQ(back.GetContacts().size(), sizeof addresses / sizeof addresses[0]);
    n = 0;
    for (const wxString& address : addresses) {
        auto contact = back.FindContact(address);
        ASSERT_TRUE(contact) << address;
        EXPECT_EQ(contact->GetName(), names[n % (sizeof names / sizeof names[0])]) << address;
        EXPECT_EQ(contact->GetNickname(), names[(n + 3) % (sizeof names / sizeof names[0])] + "!") << address;
        EXPECT_EQ(contact->GetId(), wxString::Format("id %d/\n", n));
        EXPECT_EQ(contact->GetGroups(), (std::vector<wxString>{"g1", "g2"}));
        EXPECT_EQ(contact->GetLists(), n + 1);
        ++n;
    }
}

TEST_F(ContactCacheTest, OrdinaryFilesAreTheToolkitsSettingsFiles)
{
    // g2 is stored before g1, yet the reference lists g1 first, so key order in the file is
    // compared too. Dave has an empty name and no groups, so empty values are compared as well.
    auto fill = [](MsnContactList& list) {
        list.StoreGroup("g2", "Work");
        list.StoreGroup("g1", "Best Friends");
        MsnContact bob("bob@example.com", "Bob B. (away)");
        bob.SetId("0a1b-2c");
        bob.SetGroups({"g1", "g2"});
        bob.SetLists(11);
        list.StoreContact(bob);
        MsnContact dave("dave.d@mail.example.org", "");
        dave.SetLists(8);
        list.StoreContact(dave);
    };
    // The file as the toolkit's class writes the same list, key by key.
    const wxString reference = folder.GetPath() + "/reference";
    {
        // Root entries map a group name to its id. Each address is a section holding id, name,
        // group (ids joined by commas) and list, written as a number.
        wxFileConfig store(wxEmptyString, wxEmptyString, reference, wxEmptyString, wxCONFIG_USE_LOCAL_FILE,
                           wxConvUTF8);
        store.Write("Best Friends", "g1");
        store.Write("Work", "g2");
        for (const char* address : {"bob@example.com", "dave.d@mail.example.org"}) {
            const bool bob = address[0] == 'b';
            store.Write(wxString(address) + "/id", bob ? "0a1b-2c" : "");
            store.Write(wxString(address) + "/name", bob ? "Bob B. (away)" : "");
            store.Write(wxString(address) + "/group", bob ? "g1,g2" : "");
            store.Write(wxString(address) + "/list", bob ? 11L : 8L);
        }
    }
    {
        MsnContactList list(SyncFile(), LocalFile());
        fill(list);
        list.MarkSyncChanged();
        list.WriteChanges();
    }
    // Byte-for-byte equality: layout, ordering and escaping must match the toolkit's own output.
    EXPECT_EQ(testsupport::ReadWholeFile(SyncFile()), testsupport::ReadWholeFile(reference));

    // And a file the toolkit's class wrote reads as before.
    ASSERT_EQ(std::rename(reference.fn_str(), SyncFile().fn_str()), 0);
    MsnContactList back(SyncFile(), LocalFile());
    back.LoadSync();
    ASSERT_TRUE(back.FindGroup("g1"));
    EXPECT_EQ(back.FindGroup("g1")->GetName(), "Best Friends");
    ASSERT_TRUE(back.FindContact("bob@example.com"));
    EXPECT_EQ(back.FindContact("bob@example.com")->GetName(), "Bob B. (away)");
    EXPECT_EQ(back.FindContact("bob@example.com")->GetGroups(), (std::vector<wxString>{"g1", "g2"}));
    EXPECT_EQ(back.FindContact("dave.d@mail.example.org")->GetLists(), 8);
}

TEST_F(ContactCacheTest, FilesArePrivateAndReplacedWhole)
{
    {
        // A stale file with mode 0644 exists beforehand; writing must replace both its content and
        // its permissions.
        std::ofstream(SyncFile().ToStdString()) << "[stale@x]\nname=old\n";
        chmod(SyncFile().fn_str(), 0644);
        MsnContactList list(SyncFile(), LocalFile());
        list.StoreContact(MsnContact("bob@example.com", "Bob"));
        list.SetNickname("bob@example.com", "B");
        list.MarkSyncChanged();
        EXPECT_TRUE(list.WriteChanges());
    }
    for (const wxString& file : {SyncFile(), LocalFile()}) {
        struct stat info {};
        ASSERT_EQ(stat(file.fn_str(), &info), 0) << file;
        // Owner read and write only, whatever mode the old file had.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    // The stale section is gone, so the file was replaced, not merged into.
    EXPECT_EQ(testsupport::ReadWholeFile(SyncFile()).find("stale"), std::string::npos);
    // No temporary file is left beside them.
    DIR* dir = opendir(folder.GetPath().fn_str());
    ASSERT_TRUE(dir);
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        names.push_back(entry->d_name);
    closedir(dir);
    // Only the two cache files and "globals" may be present; any other entry counts as a leftover.
    for (const std::string& name : names)
        EXPECT_TRUE(name == "." || name == ".." || name == "globals" || name == "contacts.sync"
                    || name == "contacts.local")
            << name;
}

// 2,000 presence lines each with a new name: written at most once per
// second and at sign-out, not once per line.
TEST_F(ContactCacheTest, ABurstOfNameChangesCostsOneWrite)
{
    // The clock object moves into the messenger, but its shared state stays here so the test can
    // advance time and inspect pending delays.
    auto manual = std::make_unique<testsupport::ManualClock>();
    auto clock = manual->GetState();
    MsnMessenger messenger;
    messenger.SetClock(std::move(manual));
    auto connection = testsupport::AttachOffline(messenger, "me@example.com");
    Feed(*connection, "SYN 1 v1 v2 1 0");
    Feed(*connection, "LST N=bob@x.com F=Bob C=id-bob 11");
    MsnContactList& list = *messenger.GetContactList();
    EXPECT_EQ(list.GetFileWrites(), 0u); // the list is announced first
    // GetFileWrites counts files written: one after the first delay, then two more after the burst
    // below.
    testsupport::ManualClock::Advance(*clock, MsnMessenger::kCacheWriteDelayMilliseconds);
    EXPECT_EQ(list.GetFileWrites(), 1u);

    for (int i = 0; i < 2000; ++i)
        Feed(*connection, "NLN NLN bob@x.com Bob%20" + std::to_string(i) + " 0");
    EXPECT_EQ(list.GetFileWrites(), 1u);
    testsupport::ManualClock::Advance(*clock, MsnMessenger::kCacheWriteDelayMilliseconds);
    EXPECT_EQ(list.GetFileWrites(), 3u); // contacts.sync and contacts.local, once each
    // -1 means no timer is left pending once the burst is written.
    EXPECT_EQ(testsupport::ManualClock::NextDelay(*clock), -1);

    Feed(*connection, "NLN NLN bob@x.com Last 0");
    messenger.SignOut(); // written at once
    // Both files hold the name sent after the last timed write, so sign-out flushed it.
    for (const wxString& file : {DataPaths::GetContactsSyncFile("me@example.com"),
                                 DataPaths::GetContactsLocalFile("me@example.com")})
        EXPECT_NE(testsupport::ReadWholeFile(file).find("name=Last"), std::string::npos) << file;
}

} // namespace
