// The decisions of the conversation tabs, without windows: what Enter
// sends, the byte limit, transcript entry texts, how received text is made
// harmless, tab images and the tab menu.
#include "engine/PresenceStatus.h"
#include "ui/conversations/ConversationLogic.h"

#include <gtest/gtest.h>

using namespace conversation;

namespace {

// Builds a string of count copies of piece; a count of 0 gives an empty string.
wxString Repeat(const wxString& piece, size_t count)
{
    wxString out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// Inner line breaks of any kind go out as CRLF pairs, so "a\rb" is sent as "a\r\nb". Text that is
// only white space, including the ideographic space U+3000, gives Nothing with an empty text.
TEST(ConversationLogic, EnterTrimsTheEndsAndKeepsInnerLineBreaks)
{
    struct Case
    {
        wxString input;
        SendCheck check;
        wxString sent;
    };
    const Case cases[] = {
        {"hello", SendCheck::Send, "hello"},
        {"  hello \t", SendCheck::Send, "hello"},
        {"\n\nfirst\nsecond\n\n", SendCheck::Send, "first\r\nsecond"},
        {"first\r\n\r\nthird", SendCheck::Send, "first\r\n\r\nthird"},
        {"a\rb", SendCheck::Send, "a\r\nb"},
        {wxString::FromUTF8("  你好，世界  "), SendCheck::Send, wxString::FromUTF8("你好，世界")},
        {"", SendCheck::Nothing, ""},
        {"   ", SendCheck::Nothing, ""},
        {"\n \r\n\t", SendCheck::Nothing, ""},
        {wxString::FromUTF8("\u3000"), SendCheck::Nothing, ""},
    };
    for (const Case& c : cases) {
        // Names the failing input in the test output, converted to UTF-8 so non-ASCII cases print
        // readably.
        SCOPED_TRACE(c.input.ToStdString(wxConvUTF8));
        const Outgoing out = PrepareOutgoing(c.input);
        EXPECT_EQ(out.check, c.check);
        EXPECT_EQ(out.text, c.sent);
    }
}

// The default limit is 1664 bytes of the UTF-8 text after trimming and CRLF conversion: 832
// two-byte characters make 1664, 554 three-byte ones plus "ab" make 1662 + 2 = 1664, and 555
// three-byte ones make 1665, one byte over.
TEST(ConversationLogic, TheLimitCountsUtf8BytesOfWhatIsSent)
{
    struct Case
    {
        const char* what;
        wxString input;
        size_t bytes;
        SendCheck check;
    };
    const wxString two = wxString::FromUTF8("\xc3\xa9");   // é, 2 bytes
    const wxString three = wxString::FromUTF8("中");       // 3 bytes
    const wxString four = wxString::FromUTF8("\xf0\x9f\x98\x80"); // 4 bytes
    // In the line-break cases, 831 + 2 + 831 = 1664 bytes fits, because the typed "\n" goes out as
    // "\r\n"; one more x gives 1665.
    const Case cases[] = {
        {"1664 ASCII", wxString('x', 1664), 1664, SendCheck::Send},
        {"1665 ASCII", wxString('x', 1665), 1665, SendCheck::TooLong},
        {"832 two-byte", Repeat(two, 832), 1664, SendCheck::Send},
        {"832 two-byte and one more byte", Repeat(two, 832) + "x", 1665, SendCheck::TooLong},
        {"554 three-byte and 2", Repeat(three, 554) + "ab", 1664, SendCheck::Send},
        {"555 three-byte", Repeat(three, 555), 1665, SendCheck::TooLong},
        {"416 four-byte", Repeat(four, 416), 1664, SendCheck::Send},
        {"trimmed spaces do not count", "   " + wxString('x', 1664) + "\n\n ", 1664, SendCheck::Send},
        // A typed line break goes out as two bytes.
        {"line breaks count as sent", wxString('x', 831) + "\n" + wxString('x', 831), 1664, SendCheck::Send},
        {"one more with a line break", wxString('x', 832) + "\n" + wxString('x', 831), 1665, SendCheck::TooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outgoing out = PrepareOutgoing(c.input);
        EXPECT_EQ(Utf8Length(out.text), c.bytes);
        EXPECT_EQ(out.check, c.check);
    }
}

// A refused text says how many characters have to go for the rest to fit,
// taken off the end. A typed line break is one character (two bytes sent).
TEST(ConversationLogic, TooLongSaysByHowManyCharacters)
{
    // Each case runs against a limit of 10 bytes passed to PrepareOutgoing.
    struct Case
    {
        const char* what;
        wxString input;
        size_t excess;
    };
    const wxString three = wxString::FromUTF8("中");
    const wxString four = wxString::FromUTF8("\xf0\x9f\x98\x80");
    // Traces: four "中" are 12 bytes, and dropping one leaves 9, so 1. "中中中ab" is 11 bytes, and
    // dropping "b" leaves 10. "xxxxxxxxx\nyy" is sent as 9 + 2 + 2 = 13 bytes; dropping both y and
    // the break leaves 9, so 3. A thousand x give 1000 - 10 = 990.
    const Case cases[] = {
        {"fits", wxString('x', 10), 0},
        {"one ASCII over", wxString('x', 11), 1},
        {"Chinese: one character holds three bytes", Repeat(three, 4), 1},
        {"Chinese then ASCII", Repeat(three, 3) + "ab", 1},
        {"ASCII then Chinese", "ab" + Repeat(three, 3), 1},
        {"a four-byte character at the end", wxString('x', 8) + four, 1},
        {"a line break counts once", wxString('x', 9) + "\n" + "yy", 3},
        {"far over", wxString('x', 1000), 990},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outgoing out = PrepareOutgoing(c.input, 10);
        // An excess of 0 must mean the text is sent, and any other excess means TooLong.
        EXPECT_EQ(out.check, c.excess ? SendCheck::TooLong : SendCheck::Send);
        EXPECT_EQ(out.excessCharacters, c.excess);
        if (c.excess)
            EXPECT_TRUE(TooLongNote(c.excess).Contains(wxString::Format("%zu character", c.excess)));
    }
    // The note uses the singular "character" only for a count of 1.
    EXPECT_EQ(TooLongNote(1), "This message is 1 character too long to send. Shorten it and press Enter again.");
    EXPECT_EQ(TooLongNote(12), "This message is 12 characters too long to send. Shorten it and press Enter again.");
}

TEST(ConversationLogic, ReceivedTextIsShownAsPlainText)
{
    struct Case
    {
        const char* what;
        wxString received;
        wxString shown;
    };
    // CRLF, lone CR and LF all become "\n" and tabs are kept. C0 and C1 controls, DEL,
    // bidirectional overrides and isolates, the line separator and the object placeholder are
    // dropped. After ESC and "\x01" are removed, "[31m" stays as plain text. RTF- and HTML-like
    // text passes through unchanged.
    const Case cases[] = {
        {"line breaks of every kind become one", "a\r\nb\rc\nd", "a\nb\nc\nd"},
        {"tabs stay", "a\tb", "a\tb"},
        {"control characters go", wxString("a") + wxUniChar(0) + "b\x01\x1b[31mc\x7f", "ab[31mc"},
        {"C1 controls go", wxString("a") + wxUniChar(0x85) + wxUniChar(0x9b) + "b", "ab"},
        {"direction overrides go", wxString("abc") + wxUniChar(0x202E) + "def" + wxUniChar(0x2066), "abcdef"},
        {"separators and placeholders go", wxString("a") + wxUniChar(0x2028) + wxUniChar(0xFFFC) + "b", "ab"},
        {"RTF-looking text stays text", "{\\rtf1\\ansi {\\b bold}\\par}", "{\\rtf1\\ansi {\\b bold}\\par}"},
        {"markup stays text", "<b>x</b><font color=red>y</font>", "<b>x</b><font color=red>y</font>"},
        {"Chinese stays", wxString::FromUTF8("你好"), wxString::FromUTF8("你好")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TranscriptText(c.received), c.shown);
    }
}

TEST(ConversationLogic, MessageHeaderLayouts)
{
    // A fixed time whose seconds are not zero shows that the stamp keeps only hours and minutes:
    // 9:05:07 prints as "[09:05]".
    const wxDateTime when(13, wxDateTime::Dec, 2026, 9, 5, 7);
    struct Case
    {
        bool timeStamp;
        bool newLine;
        wxString header;
    };
    // Without a stamp the header starts with a space. With newLine, the trailing space after
    // "says:" becomes "\n " so the message starts on its own indented line.
    const Case cases[] = {
        {false, false, " Bob says:  "},
        {true, false, "[09:05] Bob says:  "},
        {false, true, " Bob says: \n "},
        {true, true, "[09:05] Bob says: \n "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeStamp << c.newLine);
        EXPECT_EQ(MessageHeader("Bob", c.timeStamp, c.newLine, when), c.header);
    }
    // A label from the network cannot break the header's line.
    EXPECT_EQ(MessageHeader("Bo\nb\x01", false, false, when), " Bo b says:  ");
}

TEST(ConversationLogic, FileNotes)
{
    EXPECT_EQ(FileOfferSentNote("Bob", "a.txt"), "You are sending this file to Bob:\n  a.txt");
    struct Case
    {
        int64_t size;
        wxString tail;
    };
    // The expected tails follow whole kilobytes of 1024 bytes rounded down, with at least 1 KB. So
    // 2047 gives 1, 2048 and 3000 give 2, and 0 and 500 still give 1.
    for (const Case& c : {Case{0, " (1 KB)"}, Case{500, " (1 KB)"}, Case{2047, " (1 KB)"}, Case{2048, " (2 KB)"},
                          Case{3000, " (2 KB)"}}) {
        EXPECT_EQ(FileOfferReceivedNote("Bob", "a.txt", c.size), "Bob is sending you this file:\n  a.txt" + c.tail);
    }
    EXPECT_EQ(TransferFinishedNote("a.txt"), "Transferring a.txt finished.");
    // Names in these notes go through the same cleaning as the header: the ESC byte is dropped,
    // and in the next line each CRLF or LF becomes one space.
    EXPECT_EQ(TransferCancelledNote("a\x1b.txt"), "Transferring a.txt was cancelled.");
    EXPECT_EQ(FileOfferSentNote("Bo\r\nb", "a\nb.txt"), "You are sending this file to Bo b:\n  a b.txt");
}

TEST(ConversationLogic, TabImagesEditorAndTabMenu)
{
    EXPECT_EQ(TabImage(1, "NLN"), PresenceStatus::IconOnline);
    EXPECT_EQ(TabImage(1, "BSY"), PresenceStatus::IconBusy);
    EXPECT_EQ(TabImage(1, ""), PresenceStatus::IconOffline);
    EXPECT_EQ(TabImage(1, "BLK"), PresenceStatus::IconBlocked);
    // With 3 as the first argument, the group-chat image wins over the "NLN" status, which gives
    // the online image when the first argument is 1.
    EXPECT_EQ(TabImage(3, "NLN"), PresenceStatus::IconGroupChat);
    EXPECT_EQ(ImageOnMessage(false), PresenceStatus::IconMessage);
    // Passing true gives -1 instead of the message image.
    EXPECT_EQ(ImageOnMessage(true), -1);

    EXPECT_TRUE(EditorEditable("NLN"));
    EXPECT_TRUE(EditorEditable("AWY"));
    EXPECT_FALSE(EditorEditable("OFF"));
    // Both "OFF" and the empty status leave the editor read-only.
    EXPECT_FALSE(EditorEditable(""));

    EXPECT_FALSE(CloseOthersEnabled(0));
    EXPECT_FALSE(CloseOthersEnabled(1));
    // Close Others needs at least two tabs, so there is another tab to close.
    EXPECT_TRUE(CloseOthersEnabled(2));
    // OtherPages returns every index but the current one, highest first: with 4 pages and page 1
    // current it gives 3, 2, 0. A single page gives an empty list.
    EXPECT_EQ(OtherPages(4, 1), (std::vector<size_t>{3, 2, 0}));
    EXPECT_EQ(OtherPages(1, 0), std::vector<size_t>{});
}
