// The settings file mechanics shared by both stores: flushing, encodings,
// unparsable values, privacy of the file.
#include <gtest/gtest.h>

#include "settings/GlobalSettings.h"
#include "settings/SettingsFile.h"
#include "settings/TempFolder.h"
#include "support/WarningRecorder.h"

#include <wx/dir.h>
#include <wx/ffile.h>

#include <sys/stat.h>

namespace {

std::string ReadBytes(const wxString& fileName)
{
    wxFFile file(fileName, "rb");
    std::string bytes;
    if (file.IsOpened()) {
        char chunk[4096];
        size_t got;
        while ((got = file.Read(chunk, sizeof chunk)) > 0)
            bytes.append(chunk, got);
    }
    return bytes;
}

void WriteBytes(const wxString& fileName, const std::string& bytes)
{
    wxFFile file(fileName, "wb");
    file.Write(bytes.data(), bytes.size());
}

} // namespace

TEST(SettingsFile, EveryWriteIsOnDiskForASecondReader)
{
    TempFolder folder;
    const wxString name = folder.File("store");
    SettingsFile writer(name);
    writer.WriteString("text", wxString::FromUTF8("caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd"));
    writer.WriteInt("number", -42);
    writer.WriteBool("flag", true);

    SettingsFile reader(name);
    EXPECT_EQ(reader.ReadString("text"), wxString::FromUTF8("caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd"));
    EXPECT_EQ(reader.ReadInt("number", 0), -42);
    EXPECT_TRUE(reader.ReadBool("flag", false));

    // Plain key=value lines in UTF-8, booleans as 1/0.
    const std::string bytes = ReadBytes(name);
    EXPECT_NE(bytes.find("text=caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("number=-42\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("flag=1\n"), std::string::npos) << bytes;

    writer.WriteString("text", "second");
    EXPECT_EQ(SettingsFile(name).ReadString("text"), "second");
}

TEST(SettingsFile, ValuesComeBackExactlyAsWritten)
{
    TempFolder folder;
    const wxString name = folder.File("store");
    const wxString values[] = {
        "$HOME/logs",           // no environment expansion
        "  padded  ",           // blanks kept
        "two\nlines",           // line break inside a value
        "back\\slash \"quoted\"",
        "a=b;c#d",
        wxString(),
    };
    SettingsFile writer(name);
    for (size_t i = 0; i < WXSIZEOF(values); ++i)
        writer.WriteString(wxString::Format("key%zu", i), values[i]);
    SettingsFile reader(name);
    for (size_t i = 0; i < WXSIZEOF(values); ++i)
        EXPECT_EQ(reader.ReadString(wxString::Format("key%zu", i), "default"), values[i]) << i;
}

TEST(SettingsFile, MissingFileKeyOrUnparsableValueGivesTheDefault)
{
    TempFolder folder;
    EXPECT_EQ(SettingsFile(folder.File("absent")).ReadString("any", "fallback"), "fallback");
    EXPECT_EQ(SettingsFile(folder.File("absent")).ReadInt("any", 7), 7);

    WriteBytes(folder.File("odd"), "word=abc\nhuge=99999999999\nhalf=12x\nspaced= 12 \nbool=yes\nzero=0\n");
    SettingsFile odd(folder.File("odd"));
    EXPECT_EQ(odd.ReadInt("word", -1), -1);
    EXPECT_EQ(odd.ReadInt("huge", -1), -1);
    EXPECT_EQ(odd.ReadInt("half", -1), -1);
    EXPECT_EQ(odd.ReadInt("spaced", -1), 12);
    EXPECT_TRUE(odd.ReadBool("bool", true));
    EXPECT_FALSE(odd.ReadBool("bool", false));
    EXPECT_FALSE(odd.ReadBool("zero", true));
}

TEST(SettingsFile, ByteOrderMarksChooseTheEncoding)
{
    TempFolder folder;
    WriteBytes(folder.File("utf8"), "\xEF\xBB\xBFname=caf\xC3\xA9\n");
    EXPECT_EQ(SettingsFile(folder.File("utf8")).ReadString("name"), wxString::FromUTF8("caf\xC3\xA9"));

    // "name=é\n" in UTF-16 little endian.
    const char utf16[] = "\xFF\xFEn\0a\0m\0e\0=\0\xE9\0\n\0";
    WriteBytes(folder.File("utf16"), std::string(utf16, sizeof utf16 - 1));
    EXPECT_EQ(SettingsFile(folder.File("utf16")).ReadString("name"), wxString::FromUTF8("\xC3\xA9"));
}

TEST(SettingsFile, FileIsPrivateAndAnUnwritableFolderIsNoError)
{
    TempFolder folder;
    SettingsFile store(folder.File("store"));
    store.WriteInt("number", 1);
    struct stat info {};
    ASSERT_EQ(::stat(folder.File("store").utf8_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SettingsFile lost(folder.File("missing/folder/store"));
    lost.WriteInt("number", 5);
    EXPECT_EQ(lost.ReadInt("number", 0), 5);
    EXPECT_FALSE(wxFileName::FileExists(folder.File("missing/folder/store")));
}

// A file far larger than any settings file is never read whole: it is kept
// under a new name beside the store, the store starts with its defaults and
// says so once; a file at the bound is still read.
TEST(SettingsFile, OversizedFileIsSetAsideAndTheStoreStartsWithDefaults)
{
    TempFolder folder;
    const wxString name = folder.File("globals");
    std::string huge = "language=44\nuser=someone@example.com\n";
    huge.append(SettingsFile::kMaxFileBytes, '#');
    WriteBytes(name, huge);
    // A set-aside file of an earlier start keeps its name.
    const wxString earlier = name + ".too-large-earlier";
    WriteBytes(earlier, "earlier");

    WarningRecorder recorder;
    {
        // A glance at one value (--help) changes nothing on disk.
        EXPECT_EQ(GlobalSettings::ReadStoredLanguage(name), -1);
        EXPECT_TRUE(recorder.warnings.empty());
        EXPECT_EQ(ReadBytes(name).size(), huge.size());

        GlobalSettings settings(name);
        EXPECT_EQ(settings.GetLanguage(), -1);
        EXPECT_EQ(settings.GetUser(), "");
        ASSERT_EQ(recorder.warnings.size(), 1u);
        EXPECT_FALSE(wxFileName::FileExists(name));

        // The old file is whole under its new name, which the warning gives.
        wxArrayString kept;
        wxDir::GetAllFiles(folder.Path(), &kept, "globals.too-large-*");
        kept.Remove(earlier);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadBytes(kept[0]), huge);
        EXPECT_NE(recorder.warnings[0].find(kept[0]), wxString::npos) << recorder.warnings[0];
        EXPECT_EQ(ReadBytes(earlier), "earlier");

        // The store goes on as a fresh one.
        settings.SetLanguage(GlobalSettings::LanguageChineseSimplified);
    }
    EXPECT_EQ(GlobalSettings(name).GetLanguage(), GlobalSettings::LanguageChineseSimplified);
    EXPECT_EQ(recorder.warnings.size(), 1u);

    // At the bound the file is a settings file like any other.
    std::string atBound = "language=56\n#";
    atBound.append(SettingsFile::kMaxFileBytes - atBound.size(), '#');
    WriteBytes(name, atBound);
    EXPECT_EQ(GlobalSettings(name).GetLanguage(), GlobalSettings::LanguageEnglish);
    EXPECT_EQ(recorder.warnings.size(), 1u);
}
