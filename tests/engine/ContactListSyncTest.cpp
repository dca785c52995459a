// The contact list against its cache and the server's list, driven
// directly: which sync replies read the cache, what a download leaves, and
// when the list version is stored (only after the lists it describes).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "ManualClock.h"
#include "MessengerHarness.h"
#include "engine/ContactListSync.h"
#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "protocol/NotificationHandler.h"
#include "settings/AccountSettings.h"

namespace {

using testsupport::ManualClock;

// A cache of version "v1" holding bob and carol in group g1.
class ContactListSyncTest : public ::testing::Test
{
protected:
    ContactListSyncTest()
        : state(clock.GetState())
        , settings(folder.GetPath() + "/settings")
        , sync(clock, [this] { ++ready; })
    {
        MsnContactList cache(SyncFile(), LocalFile());
        cache.StoreGroup("g1", "Friends");
        for (const char* address : {"bob@x.com", "carol@x.com"}) {
            MsnContact contact(address, address);
            contact.SetGroups({"g1"});
            contact.SetLists(MsnContact::kForwardList);
            cache.StoreContact(contact);
        }
        cache.MarkSyncChanged();
        EXPECT_TRUE(cache.WriteChanges());
        settings.SetContactVersion("v1");
    }

    wxString SyncFile() const { return folder.GetPath() + "/contacts.sync"; }
    wxString LocalFile() const { return folder.GetPath() + "/contacts.local"; }

    // "G id" lists a group, "C address" a contact.
    void Feed(const std::string& line)
    {
        const wxString value = wxString::FromUTF8(line.substr(2).c_str());
        if (line[0] == 'G') {
            sync.OnGroupListed(value, "Group " + value);
            return;
        }
        ListedContact contact;
        contact.address = value;
        contact.lists = MsnContact::kForwardList;
        sync.OnContactListed(contact);
    }

    std::set<std::string> Addresses(const MsnContactList& list) const
    {
        std::set<std::string> addresses;
        for (const auto& entry : list.GetContacts())
            addresses.insert(std::string(entry.first.utf8_str()));
        return addresses;
    }

    testsupport::TempDataFolder folder;
    ManualClock clock;
    std::shared_ptr<ManualClock::State> state;
    AccountSettings settings;
    int ready = 0;
    ContactListSync sync;
};

struct SyncCase
{
    const char* what;
    const char* version; // of the sync reply
    int contacts;
    int groups;
    std::vector<std::string> lines;
    bool signOffEarly; // the account goes after the lines, before any write
    int ready;         // list-ready announcements
    std::set<std::string> after;
    const char* stored; // the version in the settings at the end
};

TEST_F(ContactListSyncTest, RepliesAndTheListsThatFollow)
{
    const SyncCase cases[] = {
        {"same version, nothing follows: the cache serves", "v1", 0, 0, {}, false, 1,
         {"bob@x.com", "carol@x.com"}, "v1"},
        {"same version, the list sent anyway: what it leaves out goes", "v1", 1, 1, {"G g1", "C bob@x.com"}, false,
         2, {"bob@x.com"}, "v1"},
        {"new version: downloaded, the cache unread", "v2", 1, 1, {"G g2", "C dave@x.com"}, false, 1,
         {"dave@x.com"}, "v2"},
        {"new empty list", "v2", 0, 0, {}, false, 1, {}, "v2"},
        {"download cut short: the old version stays", "v2", 2, 0, {"C dave@x.com"}, true, 0, {"dave@x.com"}, "v1"},
        {"complete, the account goes before the delay: closing writes it", "v2", 1, 0, {"C dave@x.com"}, true, 1,
         {"dave@x.com"}, "v2"},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.what);
        settings.SetContactVersion("v1");
        ready = 0;
        auto list = std::make_unique<MsnContactList>(SyncFile(), LocalFile());
        sync.Open(*list, settings);
        EXPECT_EQ(sync.GetStoredVersion(), "v1");
        sync.OnSyncReply(c.version, c.contacts, c.groups);
        for (const std::string& line : c.lines)
            Feed(line);
        EXPECT_EQ(ready, c.ready);
        EXPECT_EQ(Addresses(*list), c.after);
        EXPECT_EQ(sync.GetPendingItems(), c.contacts + c.groups - static_cast<int>(c.lines.size()));
        if (!c.signOffEarly)
            ManualClock::Advance(*state, ContactListSync::kWriteDelayMilliseconds);
        sync.Close();
        EXPECT_EQ(settings.GetContactVersion(), c.stored);
        EXPECT_EQ(ManualClock::NextDelay(*state), -1);

        // What the next sign-in trusts: the list of the stored version
        // (a partial download never replaces the cache of the old one).
        MsnContactList cached(SyncFile(), LocalFile());
        cached.LoadSync();
        const std::set<std::string> first = {"bob@x.com", "carol@x.com"};
        EXPECT_EQ(Addresses(cached), std::string(c.stored) == c.version ? c.after : first);

        // The next case starts from the first cache again.
        MsnContactList restore(SyncFile(), LocalFile());
        for (const char* address : {"bob@x.com", "carol@x.com"})
            restore.StoreContact(MsnContact(address, address));
        restore.StoreGroup("g1", "Friends");
        restore.MarkSyncChanged();
        ASSERT_TRUE(restore.WriteChanges());
    }
}

TEST_F(ContactListSyncTest, TheVersionIsStoredOnlyAfterItsListIsOnDisk)
{
    auto list = std::make_unique<MsnContactList>(SyncFile(), LocalFile());
    sync.Open(*list, settings);
    sync.OnSyncReply("v2", 1, 0);
    Feed("C dave@x.com");
    EXPECT_EQ(ready, 1);
    // Announced at once, written after the delay: the version waits.
    EXPECT_EQ(list->GetFileWrites(), 0u);
    EXPECT_EQ(settings.GetContactVersion(), "v1");
    ManualClock::Advance(*state, ContactListSync::kWriteDelayMilliseconds - 1);
    EXPECT_EQ(settings.GetContactVersion(), "v1");
    ManualClock::Advance(*state, 1);
    EXPECT_GE(list->GetFileWrites(), 1u);
    EXPECT_EQ(settings.GetContactVersion(), "v2");
    sync.Close();
}

TEST_F(ContactListSyncTest, AFailedWriteKeepsTheOldVersion)
{
    // A folder where the cache file belongs: the file cannot take its place.
    ASSERT_TRUE(wxRemoveFile(SyncFile()));
    ASSERT_TRUE(wxFileName::Mkdir(SyncFile()));
    auto list = std::make_unique<MsnContactList>(SyncFile(), LocalFile());
    sync.Open(*list, settings);
    sync.OnSyncReply("v2", 1, 0);
    Feed("C dave@x.com");
    ManualClock::Advance(*state, ContactListSync::kWriteDelayMilliseconds);
    sync.Close();
    EXPECT_EQ(settings.GetContactVersion(), "v1");
}

TEST_F(ContactListSyncTest, ReplacingTheClockCancelsTheWaitingWrite)
{
    auto list = std::make_unique<MsnContactList>(SyncFile(), LocalFile());
    sync.Open(*list, settings);
    sync.OnSyncReply("v2", 0, 0);
    ASSERT_EQ(ManualClock::NextDelay(*state), ContactListSync::kWriteDelayMilliseconds);
    ManualClock other;
    sync.SetClock(other);
    EXPECT_EQ(ManualClock::NextDelay(*state), -1);
    // The next change schedules on the new clock; closing writes it all.
    sync.ScheduleWrite();
    EXPECT_EQ(ManualClock::NextDelay(*other.GetState()), ContactListSync::kWriteDelayMilliseconds);
    sync.Close();
    EXPECT_EQ(settings.GetContactVersion(), "v2");
    EXPECT_EQ(ManualClock::NextDelay(*other.GetState()), -1);
}

} // namespace
