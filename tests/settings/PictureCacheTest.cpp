#include <gtest/gtest.h>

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
