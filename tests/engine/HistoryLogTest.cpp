// The history log file: line format, CR LF line ends, appending, private
// permissions, and file names that always stay inside the history folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <wx/filename.h>

#include "FakeSessionHost.h"
#include "MessengerHarness.h"
#include "engine/HistoryLog.h"
#include "engine/MsnSessionList.h"
#include "messages/InstantMessage.h"

namespace {

// Each test gets a new root from mkdtemp and a log folder three levels below it that does not
// exist yet, so Open must create the missing parents. TearDown removes the whole tree.
class HistoryLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/wrenlix-history-XXXXXX";
        root = mkdtemp(pattern);
        folder = root + "/a/b/logs";
    }
    void TearDown() override { wxFileName::Rmdir(root, wxPATH_RMDIR_RECURSIVE); }

    wxString root;
    wxString folder;
};

TEST_F(HistoryLogTest, LinesAreStampedAndEndInCrLfWithContinuationLinesUnprefixed)
{
    // Written as "[2009-03-01 17:05:09]" in every line below.
    const wxDateTime when(1, wxDateTime::Mar, 2009, 17, 5, 9);
    {
        HistoryLog log;
        ASSERT_TRUE(log.Open(folder, "bob@example.com"));
        EXPECT_TRUE(log.Write(when, "Bob", "hello", false));
        // LF, CR LF and lone CR all become CR LF, and the continuation lines get no stamp.
        EXPECT_TRUE(log.Write(when, "Me", "two\nlines\r\nand\rmore", false));
        // With the last argument true, the text starts on its own line after "Bob:".
        EXPECT_TRUE(log.Write(when, "Bob", "broken", true));
        EXPECT_TRUE(log.Write(when, "Bob", wxString::FromUTF8("gr\xc3\xbc\xc3\x9f"), false));
    }
    {
        // Opening the same file again appends rather than truncating.
        HistoryLog again; // a later conversation appends
        ASSERT_TRUE(again.Open(folder, "bob@example.com"));
        EXPECT_TRUE(again.Write(when, "Bob", "again", false));
    }
    EXPECT_EQ(testsupport::ReadWholeFile(folder + "/bob@example.com.log"),
              "[2009-03-01 17:05:09]Bob:hello\r\n"
              "[2009-03-01 17:05:09]Me:two\r\nlines\r\nand\r\nmore\r\n"
              "[2009-03-01 17:05:09]Bob:\r\nbroken\r\n"
              "[2009-03-01 17:05:09]Bob:gr\xc3\xbc\xc3\x9f\r\n"
              "[2009-03-01 17:05:09]Bob:again\r\n");
}

TEST_F(HistoryLogTest, ALabelCannotStartALineOfItsOwn)
{
    const wxDateTime when(1, wxDateTime::Mar, 2009, 17, 5, 9);
    // CR, LF, tab, ESC, DEL and the NEL, U+2028 and U+2029 breaks each become one space, so CR LF
    // gives two. A label therefore cannot start a forged stamped line.
    const struct
    {
        const char* label;
        const char* written;
    } cases[] = {
        {"Eve\r\n[2009-03-01 17:05:09]Bob", "Eve  [2009-03-01 17:05:09]Bob"},
        {"Eve\n[x]Bob", "Eve [x]Bob"},
        {"Eve\rBob\t\x1b\x7f", "Eve Bob   "},
        {"Eve\xc2\x85\xe2\x80\xa8\xe2\x80\xa9" "Bob", "Eve   Bob"}, // NEL, line and paragraph separators
    };
    HistoryLog log;
    ASSERT_TRUE(log.Open(folder, "eve@example.com"));
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_TRUE(log.Write(when, wxString::FromUTF8(c.label), "hi", false));
        expected += std::string("[2009-03-01 17:05:09]") + c.written + ":hi\r\n";
    }
    EXPECT_EQ(testsupport::ReadWholeFile(log.GetPath()), expected);
}

TEST_F(HistoryLogTest, FilesAndFoldersArePrivate)
{
    HistoryLog log;
    ASSERT_TRUE(log.Open(folder, "bob@example.com"));
    struct stat info{};
    ASSERT_EQ(stat(log.GetPath().fn_str(), &info), 0);
    // 0600 for the log file, and 0700 for the folder Open created.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.fn_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(HistoryLogTest, FileNamesStayPlainNamesInsideTheFolder)
{
    struct Case
    {
        const char* passport;
        const char* expected;
    };
    // Every character of "../../x" becomes '_' while ordinary dots such as in "bob." stay, and an
    // empty passport falls back to "Unknown.log".
    const Case cases[] = {
        {"bob@example.com", "bob@example.com.log"},
        {"first.last+tag@mail.example.org", "first.last+tag@mail.example.org.log"},
        {"", "Unknown.log"},
        {"../../x", "______x.log"},
        {"a/b", "a_b.log"},
        {"..", "__.log"},
        {".", "_.log"},
        {"bob.", "bob..log"},
        {"a\\b:c", "a_b_c.log"},
        {"tab\there\nnl\x01", "tab_here_nl_.log"},
    };
    for (const Case& c : cases) {
        const wxString name = HistoryLog::HistoryFileName(wxString::FromUTF8(c.passport));
        EXPECT_EQ(name, c.expected) << "passport: " << c.passport;
        // Whatever the input, the name holds no '/', and joining it to the folder keeps the folder
        // as its directory.
        EXPECT_EQ(name.Find('/'), wxNOT_FOUND);
        EXPECT_EQ(wxFileName(folder, name).GetPath(), folder);
    }

    HistoryLog log;
    // A traversing passport still puts the log inside the folder, and nothing appears two levels
    // up.
    ASSERT_TRUE(log.Open(folder, "../../escape"));
    EXPECT_EQ(wxFileName(log.GetPath()).GetPath(), folder);
    EXPECT_FALSE(wxFileName::FileExists(root + "/a/escape.log"));
}

TEST_F(HistoryLogTest, AFolderThatCannotBeMadeLeavesTheLogClosed)
{
    // A plain file stands where a parent folder must go, so the folder cannot be made.
    std::ofstream(root.ToStdString() + "/file") << "x";
    HistoryLog log;
    EXPECT_FALSE(log.Open(root + "/file/logs", "bob@example.com"));
    EXPECT_FALSE(log.IsOpen());
    // Writing to a log that failed to open reports failure.
    EXPECT_FALSE(log.Write("Bob", "lost", false));
}

// The conversation logs received lines at once and its own lines when they
// are acknowledged, both only while "keepHistory" is on, in the first
// participant's file.
TEST_F(HistoryLogTest, TheConversationLogsOnlyWhileKeepingHistory)
{
    // The flag is read at each message, so switching it changes logging within one conversation.
    auto host = std::make_shared<testsupport::FakeSessionHost>();
    host->historyFolder = folder;
    host->labels["bob@example.com"] = "Bob";
    MsnSessionList sessions(host);
    auto session = sessions.GetOrCreate("bob@example.com");
    // The session is driven through its SwitchboardHandler side, as a connection would.
    SwitchboardHandler& switchboard = *session;

    InstantMessage incoming;
    incoming.SetSender("bob@example.com");
    incoming.SetText("not kept");
    switchboard.OnInstantMessage(incoming);

    host->keepHistory = true;
    incoming.SetText("kept\nacross lines");
    switchboard.OnInstantMessage(incoming);

    session->AddParticipant("carol@example.com");
    switchboard.OnRosterEntry(wxString()); // Ready (no connection: nothing is sent)
    host->keepHistory = false;
    incoming.SetText("off again");
    switchboard.OnInstantMessage(incoming);

    const std::string text = testsupport::ReadWholeFile(folder + "/bob@example.com.log");
    EXPECT_EQ(text.find("not kept"), std::string::npos);
    EXPECT_EQ(text.find("off again"), std::string::npos);
    EXPECT_NE(text.find("]Bob:kept\r\nacross lines\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(0, 1), "[");
    // The stamp takes 21 characters, '[' plus 19 for date and time plus ']', so "]Bob:" begins at
    // index 20.
    EXPECT_EQ(text.substr(20, 5), "]Bob:");
}

} // namespace
