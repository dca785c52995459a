#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include <wx/dir.h>

#include "settings/PictureCache.h"
#include "settings/TempFolder.h"

namespace
{
const wxString kName = "a9993e364706816aba3e25717850c26c9cd0d89d";

unsigned PermissionsOf(const wxString& path)
{
    struct stat info;
    return ::stat(path.utf8_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}
} // namespace

TEST(PictureCache, StoresPrivatelyUnderTheDigestAndReadsBackWithinABound)
{
    TempFolder folder;
    const mode_t oldMask = ::umask(0022);
    PictureCache cache(folder.File("cache/pictures"));
    EXPECT_TRUE(cache.Find(kName).empty());
    const std::vector<uint8_t> data = {1, 2, 3, 4};
    const wxString path = cache.Store(kName, data);
    ::umask(oldMask);
    EXPECT_EQ(path, folder.File("cache/pictures/") + kName);
    EXPECT_EQ(cache.Find(kName), path);
    EXPECT_EQ(PermissionsOf(path), 0600u);
    EXPECT_EQ(PermissionsOf(folder.File("cache/pictures")), 0700u);

    std::vector<uint8_t> read;
    ASSERT_TRUE(cache.Load(kName, 4, read));
    EXPECT_EQ(read, data);
    EXPECT_FALSE(cache.Load(kName, 3, read)) << "a stored file past the bound is not read";
    EXPECT_TRUE(read.empty());
}

TEST(PictureCache, NamesOtherThanADigestAreRefusedAndNothingIsWritten)
{
    TempFolder folder;
    PictureCache cache(folder.File("pictures"));
    const std::vector<uint8_t> data = {1};
    for (const wxString& name : {wxString("../../x"), wxString("qZk+NkcGgWq6PiVxeFDCbJzQ2J0="),
                                 kName.Upper(), kName.Left(39), kName + "0", wxString(""),
                                 wxString("a9993e364706816aba3e25717850c26c9cd0d89/")}) {
        EXPECT_TRUE(cache.Store(name, data).empty()) << name;
        EXPECT_TRUE(cache.Find(name).empty()) << name;
    }
    EXPECT_FALSE(wxDir::Exists(folder.File("pictures")));
    EXPECT_FALSE(wxFileName::Exists(folder.File("x")));
}

namespace
{
wxString NameOf(int i)
{
    return wxString::Format("%040x", i);
}

// Marks a stored picture as last used `secondsAgo` seconds ago.
void LastUsed(const PictureCache& cache, int i, int secondsAgo)
{
    const timespec when = {::time(nullptr) - secondsAgo, 0};
    const timespec times[2] = {when, when};
    ::utimensat(AT_FDCWD, (cache.GetFolder() + "/" + NameOf(i)).utf8_str(), times, 0);
}
} // namespace

// The cache keeps at most its number of pictures and of bytes: a store
// removes the pictures used least recently, never the new one nor those
// the caller still needs; a lookup counts as a use.
TEST(PictureCache, StaysWithinItsLimitsRemovingThePicturesUsedLeastRecently)
{
    TempFolder folder;
    PictureCache cache(folder.File("pictures"), {3, 1000});
    const std::vector<uint8_t> small(100, 7);
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(cache.Store(NameOf(i), small).empty());
        LastUsed(cache, i, 300 - i * 100); // 0 oldest
    }
    EXPECT_FALSE(cache.Find(NameOf(0)).empty()); // 0 used now: 1 is the oldest
    cache.Store(NameOf(3), small);
    EXPECT_TRUE(cache.Find(NameOf(1)).empty());
    for (int i : {0, 2, 3})
        EXPECT_FALSE(cache.Find(NameOf(i)).empty()) << i;

    // Needed pictures stay even when they are the oldest.
    for (int i : {0, 2, 3})
        LastUsed(cache, i, 1000 - i);
    cache.Store(NameOf(4), small, {NameOf(0), NameOf(2)});
    EXPECT_TRUE(cache.Find(NameOf(3)).empty());
    for (int i : {0, 2, 4})
        EXPECT_FALSE(cache.Find(NameOf(i)).empty()) << i;

    // The byte limit: a large picture pushes out the oldest until it fits.
    for (int i : {0, 2, 4})
        LastUsed(cache, i, 500 - i);
    cache.Store(NameOf(5), std::vector<uint8_t>(850, 1));
    EXPECT_FALSE(cache.Find(NameOf(5)).empty());
    EXPECT_FALSE(cache.Find(NameOf(4)).empty());
    EXPECT_TRUE(cache.Find(NameOf(0)).empty());
    EXPECT_TRUE(cache.Find(NameOf(2)).empty());
}
