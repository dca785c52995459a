// Display pictures in the engine without a network: the own picture
// stored, remembered and refused; contacts' pictures found in the cache
// only when their bytes pass the checks; the background queue bounded
// under a burst of announcements; DisplayPictures asking its host to
// announce the status only when the own picture changes.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <sys/stat.h>
#include <zlib.h>

#include "FakeSessionHost.h"
#include "ManualClock.h"
#include "MessengerHarness.h"
#include "engine/MsnContact.h"
#include "engine/DisplayPictures.h"
#include "engine/MsnContactList.h"
#include "engine/MsnEvent.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSessionList.h"
#include "engine/PictureFetchQueue.h"
#include "messages/MsnObject.h"
#include "protocol/ServerConnection.h"
#include "settings/AccountSettings.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
#include "settings/SettingsFile.h"
#include "util/UrlCoding.h"

using testsupport::Feed;

namespace {

constexpr const char* kMe = "me@example.com";

// A PNG of the given sides, every byte of its rows `fill` (real image
// data, so the cached copy passes the checks), and `extra` bytes more in
// its image data than the rows need.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, uint8_t fill = 1, size_t extra = 0)
{
    std::vector<uint8_t> data = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto put32 = [&data](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(uint8_t(value >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        put32(uint32_t(body.size()));
        data.insert(data.end(), type, type + 4);
        data.insert(data.end(), body.begin(), body.end());
        put32(0);
    };
    std::vector<uint8_t> header;
    for (uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(side >> shift));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    // Small rows only: a huge declared side is refused by its header.
    const std::vector<uint8_t> rows((width <= 1024 ? size_t(height) * (1 + width * 3) : 16) + extra, fill);
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, rows.data(), uLong(rows.size()), 9);
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return data;
}

std::string Announcement(const MsnObject& object)
{
    return std::string(UrlEncode(object.xml).utf8_str());
}

// Lets queued events reach the recorder.
void RunQueue()
{
    while (wxTheApp && wxTheApp->HasPendingEvents())
        wxTheApp->ProcessPendingEvents();
}

size_t FilesIn(const wxString& folder)
{
    if (!wxDirExists(folder))
        return 0;
    wxArrayString files;
    return wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

class MessengerPicturesTest : public testsupport::OfflineMessengerTest
{
protected:
    MessengerPicturesTest() : OfflineMessengerTest(kMe) {}
    void SetUp() override
    {
        OfflineMessengerTest::SetUp();
        Feed(*connection, "SYN 1 v1 v2 1 0");
        Feed(*connection, "LST N=bob@x.com F=Bob C=id-bob 11");
        recorder.events.clear();
    }

    wxString WriteFile(const char* name, const std::vector<uint8_t>& data)
    {
        const wxString path = folder.GetPath() + "/" + name;
        EXPECT_TRUE(ReplacePrivateFile(path, data.data(), data.size()));
        return path;
    }

};

TEST_F(MessengerPicturesTest, OwnPictureIsStoredPrivatelyAndRemembered)
{
    using R = MsnMessenger::PictureRefusal;
    const std::vector<uint8_t> picture = Png(96, 96);
    const struct
    {
        const char* what;
        std::vector<uint8_t> data;
        R refusal;
    } refused[] = {
        {"not a picture", std::vector<uint8_t>(300, 'x'), R::NotAPicture},
        {"sides past 1024", Png(100000, 100000), R::TooLarge},
        {"larger than 1 MiB", std::vector<uint8_t>(kMaxMsnObjectSize + 1, 0), R::Unreadable},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.refusal, messenger.SetOwnPicture(WriteFile("candidate", c.data)));
        EXPECT_FALSE(MsnMessenger::PictureRefusalText(c.refusal).empty());
    }
    EXPECT_EQ(R::Unreadable, messenger.SetOwnPicture(folder.GetPath() + "/missing.png"));
    EXPECT_TRUE(messenger.GetOwnPicturePath().empty());
    RunQueue();
    EXPECT_EQ(0u, recorder.Count("own_picture"));

    ASSERT_EQ(R::None, messenger.SetOwnPicture(WriteFile("mine.png", picture)));
    const wxString stored = messenger.GetOwnPicturePath();
    EXPECT_EQ(DataPaths::GetAccountFolder(kMe) + "/picture", stored);
    EXPECT_EQ(std::string(picture.begin(), picture.end()), testsupport::ReadWholeFile(stored));
    struct stat info{};
    ASSERT_EQ(0, stat(stored.utf8_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    RunQueue();
    EXPECT_EQ(1u, recorder.Count("own_picture"));
    const wxString sha1 = messenger.GetAccountSettings()->GetPicture();
    EXPECT_EQ(MakePictureObject(kMe, picture, wxT("0")).Sha1dHex(), sha1);

    // The next sign-in announces it again; a copy changed meanwhile is not.
    {
        MsnMessenger again;
        testsupport::AttachOffline(again, kMe);
        EXPECT_EQ(stored, again.GetOwnPicturePath());
    }
    ASSERT_TRUE(ReplacePrivateFile(stored, "other", 5));
    {
        MsnMessenger again;
        testsupport::AttachOffline(again, kMe);
        EXPECT_TRUE(again.GetOwnPicturePath().empty());
    }

    EXPECT_TRUE(messenger.RemoveOwnPicture());
    EXPECT_FALSE(messenger.RemoveOwnPicture());
    EXPECT_TRUE(messenger.GetOwnPicturePath().empty());
    EXPECT_FALSE(wxFileName::FileExists(stored));
    EXPECT_TRUE(messenger.GetAccountSettings()->GetPicture().empty());
    RunQueue();
    EXPECT_EQ(2u, recorder.Count("own_picture"));
}

TEST_F(MessengerPicturesTest, CachedPicturesAreUsedOnlyWhenTheyPassTheChecks)
{
    const std::vector<uint8_t> good = Png(96, 96, 2);
    const MsnObject object = MakePictureObject(wxT("bob@x.com"), good, wxT("0"));
    PictureCache cache(DataPaths::GetPictureCacheFolder());
    // Stored under its name, but other bytes: not this picture.
    ASSERT_FALSE(cache.Store(object.Sha1dHex(), Png(96, 96, 3)).empty());
    Feed(*connection, "NLN NLN bob@x.com Bob 268435456 " + Announcement(object));
    EXPECT_EQ(0u, recorder.Count("picture"));
    EXPECT_TRUE(messenger.GetPicturePath(wxT("bob@x.com")).empty());

    const wxString path = cache.Store(object.Sha1dHex(), good);
    ASSERT_FALSE(path.empty());
    Feed(*connection, "NLN NLN bob@x.com Bob 268435456");
    Feed(*connection, "NLN NLN bob@x.com Bob 268435456 " + Announcement(object));
    ASSERT_EQ(1u, recorder.Count("picture"));
    const auto& event = recorder.events.back();
    EXPECT_EQ("picture", event.name);
    EXPECT_EQ(wxT("bob@x.com"), event.string);
    EXPECT_EQ(path, messenger.GetPicturePath(wxT("bob@x.com")));
    EXPECT_TRUE(messenger.GetPicturePath(wxT("nobody@x.com")).empty());
    EXPECT_EQ(0u, messenger.CountQueuedPictures());

    // Its own bytes, but image data that inflates to a MiB past its rows:
    // read back at sign-in, it is refused before anything decodes it.
    const std::vector<uint8_t> costly = Png(96, 96, 2, 1 << 20);
    const MsnObject costlyObject = MakePictureObject(wxT("bob@x.com"), costly, wxT("0"));
    ASSERT_FALSE(cache.Store(costlyObject.Sha1dHex(), costly).empty());
    Feed(*connection, "NLN NLN bob@x.com Bob 268435456 " + Announcement(costlyObject));
    EXPECT_EQ(1u, recorder.Count("picture"));
    EXPECT_TRUE(messenger.GetPicturePath(wxT("bob@x.com")).empty());
}

// The announcements of a burst reach the background queue, which keeps
// its bound (what the queue then runs: DisplayPictures below).
TEST_F(MessengerPicturesTest, ABurstOfAnnouncementsQueuesNoMoreThanTheBound)
{
    for (int i = 0; i < 1000; ++i)
        Feed(*connection, "LST N=c" + std::to_string(i) + "@x.com F=C 11");
    for (int i = 0; i < 1000; ++i) {
        const std::string address = "c" + std::to_string(i) + "@x.com";
        const MsnObject object = MakePictureObject(address, Png(96, 96, uint8_t(i)), wxT("0"));
        Feed(*connection, "NLN NLN " + address + " C 268435456 " + Announcement(object));
    }
    EXPECT_EQ(PictureFetchQueue::kMaxQueued, messenger.CountQueuedPictures());
    EXPECT_EQ(0u, recorder.Count("picture"));
}

// DisplayPictures on its own, with a host that records what it is asked.
class RecordingPicturesHost : public DisplayPicturesHost
{
public:
    bool IsSignedIn() const override { return settings != nullptr; }
    wxString GetAccount() const override { return kMe; }
    AccountSettings* GetAccountSettings() const override { return settings.get(); }
    MsnContactList* GetContactList() const override { return list.get(); }
    MsnSessionList& GetSessions() override { return sessions; }
    EngineClock& GetClock() override { return clock; }
    void PostEvent(const MsnEvent& event) override { posted.push_back(event.GetString()); }
    void AnnounceCurrentStatus() override { ++announcements; }
    void RunSoon(std::function<void()> task) override { task(); }

    std::unique_ptr<AccountSettings> settings;
    std::unique_ptr<MsnContactList> list;
    testsupport::FakeSessionHost sessionHost;
    MsnSessionList sessions{sessionHost};
    testsupport::ManualClock clock;
    // The paths of EVT_MSN_OWN_PICTURE_CHANGED (nothing else is posted here).
    std::vector<wxString> posted;
    int announcements = 0;
};

TEST(DisplayPictures, TheOwnPictureIsAnnouncedThroughTheHostOnlyWhenItChanges)
{
    testsupport::TempDataFolder folder;
    RecordingPicturesHost host;
    DisplayPictures pictures(host);
    const wxString file = folder.GetPath() + "/mine.png";
    const std::vector<uint8_t> picture = Png(96, 96);
    ASSERT_TRUE(ReplacePrivateFile(file, picture.data(), picture.size()));

    // Without the account's data nothing is stored, announced or posted.
    EXPECT_EQ(DisplayPictures::PictureRefusal::NotSignedIn, pictures.SetOwnPicture(file));
    EXPECT_FALSE(pictures.RemoveOwnPicture());
    EXPECT_FALSE(pictures.RequestPicture(wxT("bob@x.com")));
    EXPECT_TRUE(pictures.GetPicturePath(wxT("bob@x.com")).empty());

    host.settings = DataPaths::OpenAccount(kMe);
    ASSERT_TRUE(host.settings);
    EXPECT_EQ(DisplayPictures::PictureRefusal::Unreadable, pictures.SetOwnPicture(file + ".missing"));
    EXPECT_EQ(0, host.announcements);
    EXPECT_TRUE(host.posted.empty());

    ASSERT_EQ(DisplayPictures::PictureRefusal::None, pictures.SetOwnPicture(file));
    EXPECT_EQ(1, host.announcements);
    ASSERT_EQ(1u, host.posted.size());
    EXPECT_EQ(pictures.GetOwnPicturePath(), host.posted.back());
    ASSERT_NE(nullptr, pictures.GetOwnObject());
    EXPECT_EQ(host.settings->GetPicture(), pictures.GetOwnObject()->Sha1dHex());

    // Another sign-in finds it; the account's data going forgets it.
    DisplayPictures later(host);
    later.LoadOwnPicture();
    EXPECT_EQ(pictures.GetOwnPicturePath(), later.GetOwnPicturePath());
    later.Forget();
    EXPECT_EQ(nullptr, later.GetOwnObject());
    EXPECT_FALSE(later.RemoveOwnPicture());
    EXPECT_EQ(1, host.announcements);

    EXPECT_TRUE(pictures.RemoveOwnPicture());
    EXPECT_EQ(2, host.announcements);
    ASSERT_EQ(2u, host.posted.size());
    EXPECT_TRUE(host.posted.back().empty());
    EXPECT_EQ(nullptr, pictures.GetOwnObject());
}

// The account's pictures wired to their conversations as the messenger
// wires them, with bob online announcing `object`.
struct WiredPictures
{
    explicit WiredPictures(testsupport::TempDataFolder& folder)
    {
        host.settings = DataPaths::OpenAccount(kMe);
        host.list = std::make_unique<MsnContactList>(folder.GetPath() + "/sync", folder.GetPath() + "/local");
        host.sessionHost.onPictureFetched = [this](MsnSession& session, const wxString& peer,
                                                   const MsnObject& fetched, PictureFetchEnd end,
                                                   const std::vector<uint8_t>& data) {
            pictures.OnPictureFetched(session, peer, fetched, end, data);
        };
    }
    WiredPictures(testsupport::TempDataFolder& folder, const MsnObject& object) : WiredPictures(folder)
    {
        contact = AddOnline(object);
    }
    ~WiredPictures() { host.sessions.CloseAll(); }

    // The object's creator on the list, online, announcing it.
    std::shared_ptr<MsnContact> AddOnline(const MsnObject& object)
    {
        auto added = host.list->StoreContact(MsnContact(object.creator, wxT("Bob")));
        added->SetStatus(wxT("NLN"));
        added->SetPicture(object);
        return added;
    }

    RecordingPicturesHost host;
    DisplayPictures pictures{host};
    std::shared_ptr<MsnContact> contact;
};

TEST(DisplayPictures, AFetchCutShortIsTriedAgainLaterAndASlowOneIsNotGivenUp)
{
    testsupport::TempDataFolder folder;
    const wxString bob = wxT("bob@x.com");
    WiredPictures wired(folder, MakePictureObject(bob, Png(96, 96, 4), wxT("0")));
    MsnSessionList& sessions = wired.host.sessions;
    auto clock = wired.host.clock.GetState();
    auto fetching = [&] {
        auto session = sessions.FindSingleWith(bob);
        return session && session->CountPictureFetches() == 1;
    };
    wired.pictures.ConsiderPicture(wired.contact, true);
    testsupport::ManualClock::Advance(*clock, 0);
    ASSERT_TRUE(fetching()) << "the background queue asks at once";

    // However long it takes, the engine does not give a running fetch up:
    // its conversation does when the fetch stands still.
    testsupport::ManualClock::Advance(*clock, 10 * 60 * 1000);
    EXPECT_TRUE(fetching());
    EXPECT_EQ(1u, wired.pictures.CountPictureFetches());

    // The user opens the conversation, then closes its tab during the fetch.
    auto tab = sessions.GetOrCreate(bob);
    ASSERT_EQ(tab, sessions.FindSingleWith(bob));
    sessions.Remove(tab);
    EXPECT_EQ(0u, wired.pictures.CountPictureFetches());
    EXPECT_EQ(1u, wired.pictures.CountQueuedPictures());
    // Asked again after a wait, and after a longer one each time it is lost.
    int64_t wait = PictureFetchQueue::kRetryFirstMs;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testsupport::ManualClock::Advance(*clock, wait - 1);
        EXPECT_FALSE(fetching());
        testsupport::ManualClock::Advance(*clock, 1);
        ASSERT_TRUE(fetching());
        sessions.Remove(sessions.FindSingleWith(bob));
        wait *= 2;
    }
}

// A thousand online contacts announce new pictures at once, signed in,
// every fetch able to start (each asks for a switchboard). Driven through
// the queue's whole cycle: one fetch at a time, the next no sooner than
// kIntervalMs after the last start, a running one never given up by the
// engine however long it takes, a lost one tried again after its wait, a
// refused one never; only the first kMaxQueued contacts are fetched, and
// only completed fetches write to the cache.
TEST(DisplayPictures, ABurstOfNewPicturesIsFetchedOneAtATimeAtTheQueuesPace)
{
    using Q = PictureFetchQueue;
    testsupport::TempDataFolder folder;
    WiredPictures wired(folder);
    MsnSessionList& sessions = wired.host.sessions;
    auto clock = wired.host.clock.GetState();
    constexpr size_t kContacts = 1000;
    auto address = [](size_t i) { return wxString::Format("c%zu@x.com", i); };
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<MsnObject> objects;
    for (size_t i = 0; i < kContacts; ++i) {
        bytes.push_back(Png(uint32_t(1 + i % 32), uint32_t(1 + i / 32))); // each its own picture
        objects.push_back(MakePictureObject(address(i), bytes.back(), wxT("0")));
    }
    for (size_t i = 0; i < kContacts; ++i)
        wired.pictures.ConsiderPicture(wired.AddOnline(objects[i]), true);
    ASSERT_EQ(Q::kMaxQueued, wired.pictures.CountQueuedPictures());

    // Fetches started so far (each asks for a switchboard), and whether
    // the one running is the i-th contact's.
    auto started = [&] { return wired.host.sessionHost.requests.size(); };
    auto fetching = [&](size_t i) {
        auto session = sessions.FindSingleWith(address(i));
        return session && session->CountPictureFetches() == 1 && wired.pictures.CountPictureFetches() == 1;
    };
    // The i-th fetch ends as its conversation reports it.
    auto end = [&](size_t i, PictureFetchEnd how) {
        auto session = sessions.FindSingleWith(address(i));
        ASSERT_TRUE(session);
        const std::vector<uint8_t> data = how == PictureFetchEnd::Completed ? bytes[i] : std::vector<uint8_t>();
        wired.pictures.OnPictureFetched(*session, address(i), objects[i], how, data);
    };
    const wxString cache = DataPaths::GetPictureCacheFolder();
    EXPECT_EQ(0u, started()) << "nothing before the owner thread runs the queue";

    testsupport::ManualClock::Advance(*clock, 0);
    ASSERT_EQ(1u, started());
    ASSERT_TRUE(fetching(0));
    // However long it runs, nothing else starts.
    for (int step = 0; step < 10; ++step)
        testsupport::ManualClock::Advance(*clock, Q::kIntervalMs);
    EXPECT_EQ(1u, started());
    EXPECT_EQ(0u, FilesIn(cache));
    end(0, PictureFetchEnd::Completed);
    EXPECT_EQ(1u, FilesIn(cache));
    ASSERT_EQ(1u, wired.host.posted.size());
    EXPECT_EQ(address(0), wired.host.posted.back());

    // The interval since the last start is over: the next starts at once;
    // its conversation closes under it (lost: asked again after a wait).
    testsupport::ManualClock::Advance(*clock, 0);
    ASSERT_EQ(2u, started());
    ASSERT_TRUE(fetching(1));
    sessions.Remove(sessions.FindSingleWith(address(1)));
    EXPECT_EQ(0u, wired.pictures.CountPictureFetches());
    EXPECT_EQ(Q::kMaxQueued - 1, wired.pictures.CountQueuedPictures()) << "the lost one is queued again";

    // Then one start per interval, each running alone; the third contact
    // refuses, the others complete.
    size_t files = 1;
    for (size_t i = 2; i < Q::kMaxQueued; ++i) {
        SCOPED_TRACE(i);
        testsupport::ManualClock::Advance(*clock, Q::kIntervalMs - 1);
        ASSERT_EQ(i, started()) << "too soon";
        testsupport::ManualClock::Advance(*clock, 1);
        ASSERT_EQ(i + 1, started());
        ASSERT_TRUE(fetching(i));
        end(i, i == 2 ? PictureFetchEnd::Refused : PictureFetchEnd::Completed);
        files += i == 2 ? 0 : 1;
        ASSERT_EQ(files, FilesIn(cache));
    }
    // Last, the lost one, its wait long over.
    testsupport::ManualClock::Advance(*clock, Q::kIntervalMs);
    ASSERT_EQ(Q::kMaxQueued + 1, started());
    ASSERT_TRUE(fetching(1));
    end(1, PictureFetchEnd::Completed);
    EXPECT_EQ(Q::kMaxQueued - 1, FilesIn(cache));
    EXPECT_EQ(Q::kMaxQueued - 1, wired.host.posted.size());

    // Nothing is left to do: no call waits, and a day later nothing more
    // has started. The refused picture is not queued again; the contacts
    // past the bound were never asked.
    EXPECT_EQ(-1, testsupport::ManualClock::NextDelay(*clock));
    wired.pictures.ConsiderPicture(wired.host.list->FindContact(address(2)), false);
    EXPECT_EQ(0u, wired.pictures.CountQueuedPictures());
    testsupport::ManualClock::Advance(*clock, 24 * 60 * 60 * 1000);
    EXPECT_EQ(Q::kMaxQueued + 1, started());
    for (size_t i = Q::kMaxQueued; i < kContacts; ++i)
        ASSERT_FALSE(sessions.FindSingleWith(address(i))) << address(i);
}

TEST(DisplayPictures, OnlyABadPictureIsRememberedAsFailedAndOnlyForThisSignIn)
{
    testsupport::TempDataFolder folder;
    const wxString bob = wxT("bob@x.com");
    const std::vector<uint8_t> good = Png(96, 96, 5);
    const MsnObject object = MakePictureObject(bob, good, wxT("0"));
    std::vector<uint8_t> bad = good;
    bad.back() ^= 1;

    const struct
    {
        const char* what;
        PictureFetchEnd end;
        std::vector<uint8_t> data;
        bool triedAgain; // this sign-in
    } cases[] = {
        {"bytes that fail the checks", PictureFetchEnd::Completed, bad, false},
        {"declined by the peer", PictureFetchEnd::Refused, {}, false},
        {"lost", PictureFetchEnd::Lost, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WiredPictures wired(folder, object);
        DisplayPictures& pictures = wired.pictures;
        ASSERT_TRUE(pictures.RequestPicture(bob));
        auto session = wired.host.sessions.FindSingleWith(bob);
        ASSERT_TRUE(session);
        EXPECT_EQ(1u, pictures.CountPictureFetches());
        pictures.OnPictureFetched(*session, bob, object, c.end, c.data);
        EXPECT_EQ(0u, pictures.CountPictureFetches());
        pictures.ConsiderPicture(wired.contact, false);
        EXPECT_EQ(c.triedAgain ? 1u : 0u, pictures.CountQueuedPictures());
        // Another picture is fetched.
        wired.contact->SetPicture(MakePictureObject(bob, Png(96, 96, 6), wxT("0")));
        pictures.ConsiderPicture(wired.contact, true);
        EXPECT_EQ(1u, pictures.CountQueuedPictures());
        // So is the same one after signing in again.
        wired.contact->SetPicture(object);
        pictures.Forget();
        pictures.ConsiderPicture(wired.contact, true);
        EXPECT_EQ(1u, pictures.CountQueuedPictures());
    }
}

TEST(PictureFetchQueue, OneAtATimeAtABoundedRateAndNeverAFailedPictureAgain)
{
    PictureFetchQueue queue;
    for (int i = 0; i < 1000; ++i)
        queue.Add(wxString::Format("c%d@x.com", i), wxString::Format("%040d", i));
    EXPECT_EQ(PictureFetchQueue::kMaxQueued, queue.GetCount());
    // A newer picture of a queued contact keeps its one place.
    EXPECT_TRUE(queue.Add(wxT("C0@x.com"), wxString('a', 40)));
    EXPECT_EQ(PictureFetchQueue::kMaxQueued, queue.GetCount());

    int64_t now = 5000;
    EXPECT_EQ(wxT("c0@x.com"), queue.TakeNext(now));
    EXPECT_TRUE(queue.TakeNext(now + PictureFetchQueue::kIntervalMs).empty()); // one runs
    queue.Finished(wxT("C0@X.COM"));
    EXPECT_TRUE(queue.TakeNext(now + 1).empty()); // too soon
    EXPECT_EQ(PictureFetchQueue::kIntervalMs - 1, queue.WaitBeforeNext(now + 1));
    now += PictureFetchQueue::kIntervalMs;
    EXPECT_EQ(wxT("c1@x.com"), queue.TakeNext(now));
    queue.Finished(wxT("c1@x.com"));

    queue.MarkFailed(wxString('b', 40));
    EXPECT_TRUE(queue.HasFailed(wxString('b', 40)));
    queue.Remove(wxT("c2@x.com"));
    EXPECT_FALSE(queue.IsQueued(wxT("c2@x.com")));
    EXPECT_FALSE(queue.Add(wxT("c2@x.com"), wxString('b', 40)));
    EXPECT_TRUE(queue.Add(wxT("c2@x.com"), wxString('c', 40)));
    queue.Clear();
    EXPECT_EQ(0u, queue.GetCount());
    EXPECT_EQ(-1, queue.WaitBeforeNext(now));
    EXPECT_TRUE(queue.HasFailed(wxString('b', 40)));

    // A lost picture comes back after a wait that doubles, up to its bound;
    // others go before it meanwhile.
    const wxString lost('d', 40);
    int64_t wait = PictureFetchQueue::kRetryFirstMs;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        now += PictureFetchQueue::kRetryMaxMs + PictureFetchQueue::kIntervalMs;
        ASSERT_EQ(wxT("d@x.com"), queue.Add(wxT("d@x.com"), lost) ? queue.TakeNext(now) : wxString());
        ASSERT_TRUE(queue.MarkLost(wxT("d@x.com"), lost, now));
        EXPECT_FALSE(queue.HasFailed(lost));
        EXPECT_EQ(wait, queue.WaitBeforeNext(now));
        EXPECT_TRUE(queue.Add(wxT("e@x.com"), wxString('e', 40)));
        EXPECT_EQ(wxT("e@x.com"), queue.TakeNext(now + PictureFetchQueue::kIntervalMs));
        queue.Finished(wxT("e@x.com"));
        EXPECT_TRUE(queue.TakeNext(now + wait - 1).empty());
        EXPECT_EQ(wxT("d@x.com"), queue.TakeNext(now + wait));
        queue.Finished(wxT("d@x.com"));
        wait = std::min(2 * wait, PictureFetchQueue::kRetryMaxMs);
    }
    // A new sign-in forgets failures and losses.
    queue.ForgetFailures();
    EXPECT_FALSE(queue.HasFailed(wxString('b', 40)));
    EXPECT_EQ(0, queue.RetryTime(lost));
}

} // namespace
