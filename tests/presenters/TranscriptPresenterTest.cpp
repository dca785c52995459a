// The transcript without its window: entries queued and shown in one frame,
// the limit with its note about older lines, the day-change note, the
// context menu, web addresses and what a click on one does, pictures in
// copied text, the program's own words after a language change.
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/TranscriptPresenter.h"

#include <gtest/gtest.h>
#include <wx/translation.h>

#include <set>
#include <memory>
#include <vector>

namespace {

// A picture that draws nothing.
class FakePicture : public TranscriptPicture
{
public:
    explicit FakePicture(const wxString& text = ":)", size_t index = 0) : m_text(text), m_index(index) {}
    int GetWidth() const override { return 16; }
    int GetHeight() const override { return 16; }
    void Draw(wxDC&, int, int) const override {}
    wxString GetText() const override { return m_text; }
    size_t GetIndex() const { return m_index; }

private:
    wxString m_text;
    size_t m_index;
};

class FakeTranscriptView : public TranscriptView
{
public:
    int frames = 0;
    // The looks emoticons were asked for.
    std::vector<RunLook> emoticonLooks;
    void RequestFrame() override { ++frames; }
    std::shared_ptr<const TranscriptPicture> MakeEmoticon(size_t index, const wxString& text,
                                                          const RunLook& look) override
    {
        emoticonLooks.push_back(look);
        return std::make_shared<FakePicture>(text, index);
    }
};

TranscriptLooks Looks()
{
    TranscriptLooks looks;
    looks.header.red = looks.header.green = looks.header.blue = 128;
    looks.failure.red = 255;
    looks.failure.bold = true;
    return looks;
}

RunLook Blue()
{
    RunLook look;
    look.face = "Arial";
    look.blue = 200;
    return look;
}

wxDateTime At(int day, int hour)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Dec, 2026,
                      static_cast<wxDateTime::wxDateTime_t>(hour), 30, 0);
}

} // namespace

TEST(TranscriptPresenter, EntriesArrivingBetweenFramesAreShownInOneFrame)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    for (int i = 0; i < 1000; ++i)
        transcript.AddMessage("Bob", wxString::Format("line %d", i), Blue(), At(13, 10), false, false);
    // One frame asked for the whole burst, every entry already there.
    EXPECT_EQ(view.frames, 1);
    EXPECT_TRUE(transcript.FramePending());
    EXPECT_EQ(transcript.GetModel().Size(), 1000u);
    EXPECT_EQ(transcript.GetModel().FirstUnlaid(), 0u);

    // The frame is shown: the next entry asks for the next one.
    transcript.FrameShown();
    transcript.AddNote("a note");
    transcript.AddFailure("refused");
    EXPECT_EQ(view.frames, 2);
    EXPECT_TRUE(transcript.GetModel().GetText().EndsWith(
        " Bob says:  line 999\na note\n\n\nThis message could not be sent:\nrefused\n"));
}

TEST(TranscriptPresenter, OlderEntriesLeaveWithOneNoteSayingWhereTheyAre)
{
    struct Case
    {
        bool historyKept;
        const char* banner;
    };
    const Case cases[] = {
        {true, "Older lines of this conversation are in the history log.\n"},
        {false, "Older lines of this conversation are no longer shown.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        FakeTranscriptView view;
        TranscriptPresenter transcript(view, Looks(), 50);
        transcript.SetHistoryKept(c.historyKept);
        for (int i = 1; i <= 50; ++i)
            transcript.AddMessage("Bob", wxString::Format("line %d", i), Blue(), At(13, 10), false, false);
        // Up to the limit nothing leaves and there is no note.
        EXPECT_TRUE(transcript.GetModel().GetText().StartsWith(" Bob says:  line 1\n"));
        for (int i = 51; i <= 120; ++i)
            transcript.AddMessage("Bob", wxString::Format("line %d", i), Blue(), At(13, 10), false, false);

        const TranscriptModel& model = transcript.GetModel();
        EXPECT_EQ(model.Size(), 50u);
        EXPECT_EQ(model.DroppedCount(), 70u);
        const wxString text = model.GetText();
        // One note, then the newest 50 in order.
        EXPECT_TRUE(text.StartsWith(wxString(c.banner) + "\n Bob says:  line 71\n")) << text.Left(200);
        EXPECT_EQ(text.Freq('\n'), 50 + 1);
        EXPECT_TRUE(text.EndsWith(" Bob says:  line 120"));
        // Positions past the note find the entries.
        const auto first = model.Locate(text.find("line 71"));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->first, 0u);
        EXPECT_FALSE(model.Locate(3));
    }
}

TEST(TranscriptPresenter, ShortTimeStampsWithTheDateWhenTheDayChanges)
{
    struct Step
    {
        wxDateTime when;
        bool timeStamp;
        bool dateNote; // a note with the date comes first
    };
    const Step steps[] = {
        {At(12, 23), true, false}, // the first line: no date
        {At(12, 23), true, false}, // same day
        {At(13, 0), true, true},   // past midnight
        {At(14, 9), false, false}, // a new day without time stamps: no note
        {At(14, 10), true, false}, // the day was already seen
        {At(15, 8), true, true},
    };
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    size_t entries = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.when.FormatISOCombined().ToStdString());
        transcript.AddMessage("Bob", "hi", Blue(), step.when, step.timeStamp, false);
        const TranscriptModel& model = transcript.GetModel();
        entries += step.dateNote ? 2 : 1;
        ASSERT_EQ(model.Size(), entries);
        const wxString line = model.At(entries - 1).GetText();
        EXPECT_EQ(line, step.timeStamp ? step.when.Format("[%H:%M] Bob says:  hi") : wxString(" Bob says:  hi"));
        if (step.dateNote) {
            const wxString note = model.At(entries - 2).GetText();
            EXPECT_TRUE(note.Contains(step.when.Format("%d"))) << note;
            EXPECT_TRUE(note.Contains(step.when.Format("%Y"))) << note;
        }
    }
}

TEST(TranscriptPresenter, MenuAndWebAddresses)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    EXPECT_FALSE(transcript.GetMenu(false).selectAll);
    transcript.AddNote("see www.example.com");
    EXPECT_TRUE(transcript.GetMenu(false).selectAll);
    EXPECT_FALSE(transcript.GetMenu(false).copy);
    EXPECT_TRUE(transcript.GetMenu(true).copy);

    std::vector<wxString> opened;
    transcript.SetOpener([&](const wxString& address) { opened.push_back(address); });
    transcript.OpenAddress("https://example.com/a?b=c");
    transcript.OpenAddress("");
    EXPECT_EQ(opened, std::vector<wxString>{"https://example.com/a?b=c"});

    struct Case
    {
        const char* text;
        std::vector<wxString> addresses;
    };
    const Case cases[] = {
        {"go to http://example.com now", {"http://example.com"}},
        {"HTTPS://Example.com/a_b?c=d#e, and www.example.org.", {"HTTPS://Example.com/a_b?c=d#e", "www.example.org"}},
        {"(see https://example.com/x)", {"https://example.com/x"}},
        {"<https://example.com>\"https://example.net\"", {"https://example.com", "https://example.net"}},
        {"nohttp://example.com xwww.example.com http:// www.", {}},
        {"\xe4\xbd\xa0\xe5\xa5\xbd www.example.cn\xe3\x80\x82", {"www.example.cn"}},
        {"ftp://example.com mailto:a@example.com", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const wxString text = wxString::FromUTF8(c.text);
        std::vector<wxString> found;
        for (const auto& range : FindWebAddresses(text))
            found.push_back(text.substr(range.first, range.second - range.first));
        EXPECT_EQ(found, c.addresses);
    }
}

TEST(TranscriptPresenter, PicturesInsideALineCopyAsTheirText)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    auto smile = std::make_shared<FakePicture>();
    TranscriptEntry entry;
    entry.AddText("hello ", Blue());
    entry.AddPicture(smile, Blue());
    entry.AddText(" there", Blue());
    transcript.AddEntry(std::move(entry));

    const TranscriptEntry& shown = transcript.GetModel().At(0);
    EXPECT_EQ(shown.GetLength(), 13u);
    EXPECT_EQ(shown.GetCopyText(0, shown.GetLength()), "hello :) there");
    EXPECT_EQ(shown.GetCopyText(6, 7), ":)");
    ASSERT_TRUE(shown.RunAt(6));
    EXPECT_EQ(shown.RunAt(6)->picture.get(), smile.get());
    EXPECT_FALSE(shown.RunAt(7)->picture);
    EXPECT_EQ(view.frames, 1);
}

// A message's emoticons become pictures in the sender's look (the view
// sizes them to that line), copied as typed; the header's text and a
// message shown with emoticons as text stay text.
TEST(TranscriptPresenter, EmoticonsInMessagesBecomePicturesThatCopyAsTyped)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    const wxDateTime when = At(13, 9);
    transcript.AddMessage("Bob :)", wxString::FromUTF8("hi :) 你好(y)") + " :Pattern", Blue(), when, false, false);
    const TranscriptEntry& entry = transcript.GetModel().At(0);
    std::vector<wxString> pictures;
    for (const TranscriptRun& run : entry.GetRuns()) {
        if (run.picture) {
            pictures.push_back(run.picture->GetText());
            EXPECT_EQ(run.look.face, Blue().face);
        }
    }
    EXPECT_EQ(pictures, (std::vector<wxString>{":)", "(y)"}));
    ASSERT_EQ(view.emoticonLooks.size(), 2u);
    EXPECT_EQ(view.emoticonLooks[0].blue, Blue().blue);
    const wxString copied = entry.GetCopyText(0, entry.GetLength());
    EXPECT_TRUE(copied.EndsWith(wxString::FromUTF8("hi :) 你好(y) :Pattern"))) << copied;
    // Two pictures stand for five characters.
    EXPECT_EQ(entry.GetLength() + 3, copied.length());

    transcript.SetEmoticonsShown(false);
    transcript.AddMessage("Bob", "plain :)", Blue(), when, false, false);
    const TranscriptEntry& plain = transcript.GetModel().At(1);
    for (const TranscriptRun& run : plain.GetRuns())
        EXPECT_FALSE(run.picture);
    EXPECT_TRUE(plain.GetText().EndsWith("plain :)"));
    EXPECT_EQ(view.emoticonLooks.size(), 2u);
}

// A language change remakes the program's own words — notes, "X says:",
// the date note, the failure heading, the note about older lines — and
// leaves what people wrote, its looks and pictures, and fixed notes as
// they were. Laid-out entries that changed keep their height until the
// view lays them out again, with no line past their new text.
TEST(TranscriptPresenter, ALanguageChangeRemakesTheProgramsOwnWordsOnly)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks(), 5);
    transcript.SetHistoryKept(true);
    transcript.AddMessage("Bob", "hi :)", Blue(), At(12, 10), true, false);
    transcript.AddMessage("Bob", "next day", Blue(), At(13, 10), true, false);
    transcript.AddNote(&conversation::NudgeSentNote);
    transcript.AddNote(wxString("a fixed note"));
    transcript.AddFailure("refused");
    TranscriptModel& model = transcript.GetModel();
    // Six entries over a limit of five: the first message left.
    ASSERT_EQ(model.Size(), 5u);
    ASSERT_TRUE(model.GetBanner());
    // The view laid out all but the last.
    for (size_t i = 0; i + 1 < model.Size(); ++i) {
        TranscriptEntry& entry = model.At(i);
        entry.layoutWidth = 300;
        entry.height = 34;
        entry.lines = {TranscriptLine{0, static_cast<uint32_t>(entry.GetLength()), 17, 13},
                       TranscriptLine{static_cast<uint32_t>(entry.GetLength()),
                                      static_cast<uint32_t>(entry.GetLength()), 17, 13}};
    }
    const wxString english = model.GetText();
    EXPECT_FALSE(transcript.RemakeOwnWords()) << "nothing changed";

    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(WRENLIX_BINARY_DIR "/resource/lang");
    translations->SetLanguage("zh_CN");
    ASSERT_TRUE(translations->AddCatalog("wrn")) << "the build's zh_CN catalog";
    EXPECT_TRUE(transcript.RemakeOwnWords());
    const wxString chinese = model.GetText();
    for (const char* part : {"此对话较早的内容保存在聊天记录中。\n\n", "2026年12月13日", "] Bob 说：  next day\n",
                             "\n你发送了一个闪屏振动。\n\na fixed note\n\n\n此消息未能发出：\nrefused\n"})
        EXPECT_NE(chinese.find(wxString::FromUTF8(part)), wxString::npos) << part << "\n" << chinese;
    // The message text keeps its look after the new heading.
    const TranscriptEntry& message = model.At(1);
    const TranscriptRun* body = message.RunAt(message.GetText().find("next day"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->look.face, "Arial");
    EXPECT_EQ(message.GetRuns().front().look.red, 128);
    for (size_t i = 0; i < model.Size(); ++i) {
        const TranscriptEntry& entry = model.At(i);
        SCOPED_TRACE(entry.GetText());
        if (i + 1 == model.Size()) {
            EXPECT_EQ(entry.layoutWidth, -1) << "not laid out yet, as before";
            continue;
        }
        if (entry.GetText() == "a fixed note\n") {
            EXPECT_EQ(entry.layoutWidth, 300);
            continue;
        }
        EXPECT_EQ(entry.layoutWidth, TranscriptEntry::kStaleLayout);
        EXPECT_EQ(entry.height, 34);
        for (const TranscriptLine& line : entry.lines)
            EXPECT_LE(line.end, entry.GetLength());
    }

    // And back: the very same text as before.
    wxTranslations::Set(nullptr);
    EXPECT_TRUE(transcript.RemakeOwnWords());
    EXPECT_EQ(model.GetText(), english);
}

// A picture inside a message stays where it was when the heading before
// it changes.
TEST(TranscriptPresenter, PicturesStayInPlaceWhenTheHeadingIsRemade)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks());
    bool other = false;
    TranscriptEntry entry;
    entry.AddOwnWords([&other] { return other ? wxString("Longer heading: ") : wxString("Hd: "); }, Looks().header);
    entry.AddText("a ", Blue());
    entry.AddPicture(std::make_shared<FakePicture>(":)"), Blue());
    entry.AddText(" b", Blue());
    transcript.AddEntry(std::move(entry));
    other = true;
    ASSERT_TRUE(transcript.RemakeOwnWords());
    const TranscriptEntry& remade = transcript.GetModel().At(0);
    EXPECT_EQ(remade.GetCopyText(0, remade.GetLength()), "Longer heading: a :) b");
    const size_t at = remade.GetText().find(wxUniChar(TranscriptEntry::kPictureCharacter));
    ASSERT_EQ(at, wxString("Longer heading: a ").length());
    ASSERT_TRUE(remade.RunAt(at) && remade.RunAt(at)->picture);
    EXPECT_EQ(remade.GetRuns().size(), 4u);
}

// A flood of emoticons: the view is asked for each emoticon's picture once
// per shortcut as typed and font, every run showing it shares that one,
// and the pictures count against the scrollback's own limit (entries
// leave from the front past it; the newest always stays).
TEST(TranscriptPresenter, EmoticonPicturesAreSharedAndBoundedLikeEntries)
{
    FakeTranscriptView view;
    TranscriptPresenter transcript(view, Looks(), 5000, 1000);
    wxString line;
    for (int i = 0; i < 100; ++i)
        line << " :) (y) (Y) :D";
    for (int i = 0; i < 100; ++i)
        transcript.AddMessage("Bob", line, Blue(), At(13, 10), false, false);
    RunLook larger = Blue();
    larger.pointSize = 20;
    larger.red = 255; // the colour does not change a picture
    transcript.AddMessage("Bob", ":) :)", larger, At(13, 10), false, false);
    // ":)", "(y)", "(Y)", ":D" in the sender's font, ":)" in the larger one.
    EXPECT_EQ(view.emoticonLooks.size(), 5u);

    const TranscriptModel& model = transcript.GetModel();
    std::set<const TranscriptPicture*> shared;
    for (size_t i = 0; i < model.Size(); ++i)
        for (const TranscriptRun& run : model.At(i).GetRuns())
            if (run.picture && run.look.pointSize == 0)
                shared.insert(run.picture.get());
    EXPECT_EQ(shared.size(), 4u);

    // 400 pictures a line: two lines and the last one fit in 1,000.
    EXPECT_EQ(model.Size(), 3u);
    EXPECT_EQ(model.PictureCount(), 802u);
    EXPECT_EQ(model.DroppedCount(), 98u);
    EXPECT_TRUE(model.GetText().StartsWith("Older lines"));

    // A single line past the limit stays, alone.
    wxString huge;
    for (int i = 0; i < 1200; ++i)
        huge << ":)";
    transcript.AddMessage("Bob", huge, Blue(), At(13, 10), false, false);
    EXPECT_EQ(model.Size(), 1u);
    EXPECT_EQ(model.PictureCount(), 1200u);
}
