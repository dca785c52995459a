// The transcript window itself, in a shown frame: the font cache, mouse
// selection and copying to the clipboard, the context menu, a click on a
// web address, following new entries and keeping the place when scrolled
// up, the limit while scrolled, emoticons as pictures, and a flood of them
// laid out a slice per frame.
#include "ConversationSupport.h"
#include "MainWindowSupport.h"

#include "resources/EmoticonPictures.h"
#include "ui/conversations/SessionViewer.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <set>
#include <vector>

using namespace mainwindowtest;

namespace {

RunLook Blue()
{
    RunLook look;
    look.face = "Arial";
    look.blue = 200;
    return look;
}

// A shown frame holding only a transcript.
class Shown
{
public:
    explicit Shown(size_t limit = TranscriptModel::kDefaultLimit)
        : m_frame(new wxFrame(nullptr, wxID_ANY, "transcript", wxPoint(40, 40), wxSize(420, 300)))
    {
        viewer = new SessionViewer(m_frame, wxID_ANY, TranscriptLooks(), limit);
        m_frame->Show();
        PumpUntil([&] { return viewer->GetClientSize().GetWidth() > 100; });
    }
    ~Shown() { m_frame->Destroy(); }
    SessionViewer* viewer;

    // The mouse on the viewer.
    void Mouse(wxEventType type, const wxPoint& at, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = leftDown;
        event.SetEventObject(viewer);
        viewer->GetEventHandler()->ProcessEvent(event);
    }
    void Drag(const wxPoint& from, const wxPoint& to)
    {
        Mouse(wxEVT_LEFT_DOWN, from, true);
        Mouse(wxEVT_MOTION, to, true);
        Mouse(wxEVT_LEFT_UP, to, false);
    }
    void Key(int key, bool control)
    {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetControlDown(control);
        down.SetEventObject(viewer);
        viewer->GetEventHandler()->ProcessEvent(down);
    }

private:
    wxFrame* m_frame;
};

wxString Clipboard()
{
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

void PutOnClipboard(const wxString& text)
{
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}

void AddLines(SessionViewer& viewer, int from, int to)
{
    for (int i = from; i <= to; ++i)
        viewer.GetPresenter().AddMessage("Bob", wxString::Format("line %d", i), Blue(), wxDateTime::Now(), false,
                                         false);
}

} // namespace

TEST(TranscriptFonts, OneFontPerLookAndNoMoreThanTheCapacity)
{
    EnsureAppStarted();
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    TranscriptFonts fonts;
    const wxFont& first = fonts.Get(Blue(), dc).font;
    RunLook red = Blue();
    red.red = 255;
    // The colour is not part of the font.
    EXPECT_TRUE(fonts.Get(red, dc).font.IsSameAs(first));
    EXPECT_EQ(fonts.Size(), 1u);
    // A peer naming another font on every line.
    for (int i = 0; i < 3000; ++i) {
        RunLook look = Blue();
        look.face = wxString::Format("Font %d", i).utf8_string();
        const TranscriptFonts::Font& font = fonts.Get(look, dc);
        EXPECT_TRUE(font.font.IsOk());
        EXPECT_GT(font.height, 0);
    }
    EXPECT_EQ(fonts.Size(), TranscriptFonts::kCapacity);
}

TEST(TranscriptView, MouseSelectionAndCopyPutTheExactTextOnTheClipboard)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    const wxString chinese = wxString::FromUTF8("\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x98\x80 ok");
    viewer.GetPresenter().AddMessage("Bob", "first line to copy", Blue(), wxDateTime::Now(), false, false);
    viewer.GetPresenter().AddMessage("Bob", chinese, Blue(), wxDateTime::Now(), false, false);
    viewer.GetPresenter().AddNote("a note");
    const wxString all = viewer.GetValue();

    struct Case
    {
        const char* what;
        wxString from; // the drag starts before its first character
        wxString to;   // and ends before this one
        wxString copied;
    };
    const Case cases[] = {
        {"a word", "line to", " to copy", "line"},
        {"across entries", "copy", "ok", "copy\n Bob says:  " + chinese.Left(chinese.length() - 2)},
        {"Chinese and outside the BMP", chinese, " ok", chinese.Left(chinese.length() - 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxPoint from = viewer.GetPointOf(all.Find(c.from));
        const wxPoint to = viewer.GetPointOf(all.Find(c.to));
        ASSERT_GE(from.x, 0);
        ASSERT_GE(to.x, 0);
        PutOnClipboard("before");
        shown.Drag(from, to);
        EXPECT_EQ(viewer.GetSelectedText(), c.copied);
        // Nothing copied until asked.
        EXPECT_EQ(Clipboard(), "before");
        shown.Key('C', true);
        EXPECT_EQ(Clipboard(), c.copied);
    }

    // The menu: Copy only with a selection; Select All then Copy takes
    // everything.
    shown.Mouse(wxEVT_LEFT_DOWN, viewer.GetPointOf(0), true);
    shown.Mouse(wxEVT_LEFT_UP, viewer.GetPointOf(0), false);
    EXPECT_FALSE(viewer.HasSelection());
    std::unique_ptr<wxMenu> menu(viewer.CreateContextMenu());
    std::vector<wxString> labels;
    for (wxMenuItem* item : menu->GetMenuItems())
        labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
    EXPECT_EQ(labels, (std::vector<wxString>{"Select All", "-", "Copy"}));
    EXPECT_TRUE(menu->IsEnabled(wxID_SELECTALL));
    EXPECT_FALSE(menu->IsEnabled(wxID_COPY));
    for (int id : {wxID_SELECTALL, wxID_COPY}) {
        wxCommandEvent choose(wxEVT_MENU, id);
        viewer.GetEventHandler()->ProcessEvent(choose);
    }
    EXPECT_EQ(Clipboard(), all);
    menu.reset(viewer.CreateContextMenu());
    EXPECT_TRUE(menu->IsEnabled(wxID_COPY));
}

// Emoticons are pictures as tall as the text line they stand in (the line
// grows no taller than one without them); dragging over one and copying
// gives its shortcut as it was typed; the pictures are drawn.
TEST(TranscriptView, EmoticonsArePicturesOfTheLineThatCopyAsTheirText)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    viewer.GetPresenter().AddMessage("Bob", "plain words", Blue(), wxDateTime::Now(), false, false);
    viewer.GetPresenter().AddMessage("Bob", wxString::FromUTF8("hi :d \xe5\xa5\xbd(Y) end"), Blue(),
                                     wxDateTime::Now(), false, false);
    viewer.ShowPending();
    const TranscriptModel& model = viewer.GetPresenter().GetModel();
    ASSERT_EQ(model.Size(), 2u);
    const TranscriptEntry& plain = model.At(0);
    const TranscriptEntry& smiling = model.At(1);
    int pictures = 0;
    for (const TranscriptRun& run : smiling.GetRuns()) {
        if (!run.picture)
            continue;
        ++pictures;
        EXPECT_GT(run.picture->GetHeight(), 8);
        EXPECT_LE(run.picture->GetHeight(), plain.lines.front().height);
    }
    EXPECT_EQ(pictures, 2);
    ASSERT_EQ(smiling.lines.size(), 1u);
    EXPECT_EQ(smiling.lines.front().height, plain.lines.front().height);

    // Copying: the shortcuts as typed.
    const wxString all = viewer.GetValue();
    const wxPoint from = viewer.GetPointOf(all.Find("hi"));
    const wxPoint to = viewer.GetPointOf(all.Find(" end"));
    ASSERT_GE(from.x, 0);
    ASSERT_GE(to.x, 0);
    shown.Drag(from, to);
    EXPECT_EQ(viewer.GetSelectedText(), wxString::FromUTF8("hi :d \xe5\xa5\xbd(Y)"));
    shown.Key('C', true);
    EXPECT_EQ(Clipboard(), wxString::FromUTF8("hi :d \xe5\xa5\xbd(Y)"));

    // The big smile draws its yellow face.
    const TranscriptRun* grin = nullptr;
    for (const TranscriptRun& run : smiling.GetRuns())
        if (run.picture && !grin)
            grin = &run;
    ASSERT_TRUE(grin);
    wxBitmap bitmap(grin->picture->GetWidth(), grin->picture->GetHeight());
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        grin->picture->Draw(dc, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    const int x = image.GetWidth() / 4, y = image.GetHeight() / 3;
    EXPECT_GT(image.GetRed(x, y), 200);
    EXPECT_GT(image.GetGreen(x, y), 150);
    EXPECT_LT(image.GetBlue(x, y), 120);
}

TEST(TranscriptView, AClickOnAWebAddressOpensItThroughTheOpener)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    std::vector<wxString> opened;
    viewer.GetPresenter().SetOpener([&](const wxString& address) { opened.push_back(address); });
    viewer.GetPresenter().AddMessage("Bob", "see https://example.com/page?a=1 and www.example.org.", Blue(),
                                     wxDateTime::Now(), false, false);
    const wxString all = viewer.GetValue();

    const wxPoint onFirst = viewer.GetPointOf(all.Find("example.com/page") + 3);
    const wxPoint onSecond = viewer.GetPointOf(all.Find("www.") + 2);
    const wxPoint onText = viewer.GetPointOf(all.Find("and"));
    for (const wxPoint& at : {onFirst, onSecond, onText}) {
        shown.Mouse(wxEVT_LEFT_DOWN, at, true);
        shown.Mouse(wxEVT_LEFT_UP, at, false);
    }
    EXPECT_EQ(opened, (std::vector<wxString>{"https://example.com/page?a=1", "www.example.org"}));
    // Selecting across an address opens nothing.
    shown.Drag(onFirst, onText);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(viewer.HasSelection());
}

TEST(TranscriptView, FollowsNewEntriesAtTheEndAndKeepsItsPlaceWhenScrolledUp)
{
    EnsureAppStarted();
    Shown shown(300);
    SessionViewer& viewer = *shown.viewer;
    AddLines(viewer, 1, 100);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.GetPresenter().FramePending(); }));
    // At the end, the newest entry whole.
    EXPECT_TRUE(viewer.IsAtEnd());
    EXPECT_GE(viewer.GetPointOf(viewer.GetValue().rfind("line 100")).x, 0);
    AddLines(viewer, 101, 120);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.GetPresenter().FramePending(); }));
    EXPECT_TRUE(viewer.IsAtEnd());
    EXPECT_GE(viewer.GetPointOf(viewer.GetValue().rfind("line 120")).x, 0);

    // Scrolled up: new entries, even ones pushing the oldest out, leave
    // the lines in view where they are.
    const long watched = viewer.GetValue().Find("line 70\n");
    const int end = viewer.GetScrollPosition();
    for (int y = 0; y < end && viewer.GetPointOf(watched).y < 0; y += 20)
        viewer.ScrollToPixel(y);
    const wxPoint before = viewer.GetPointOf(watched);
    ASSERT_GE(before.y, 0);
    AddLines(viewer, 121, 330);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.GetPresenter().FramePending(); }));
    EXPECT_FALSE(viewer.IsAtEnd());
    EXPECT_EQ(viewer.GetPointOf(viewer.GetValue().Find("line 70\n")), before);
    EXPECT_FALSE(viewer.GetValue().Contains("line 30\n"));
    EXPECT_TRUE(viewer.GetValue().StartsWith("Older lines"));

    // Back to the end: it follows again.
    viewer.ScrollToEnd();
    AddLines(viewer, 331, 340);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.GetPresenter().FramePending(); }));
    EXPECT_TRUE(viewer.IsAtEnd());
    EXPECT_GE(viewer.GetPointOf(viewer.GetValue().rfind("line 340")).x, 0);
}

// A width change lays out the entries in view at once and the others a
// little at a time while the window keeps running: at the end the view
// stays at the end; scrolled up, the line at the top stays in its place.
TEST(TranscriptView, AWidthChangeLaysOutTheViewFirstAndKeepsItsPlace)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    wxWindow& frame = *viewer.GetParent();
    for (int i = 1; i <= 1500; ++i)
        viewer.GetPresenter().AddMessage("Bob", wxString::Format("line %d has words enough to wrap when narrow", i),
                                         Blue(), wxDateTime::Now(), false, false);
    viewer.ShowPending();
    const wxString all = viewer.GetValue();
    const long first = all.Find("line 1 ");
    const long newest = all.rfind("line 1500 ");
    EXPECT_EQ(viewer.GetLineCountAt(newest), 1u);
    auto resize = [&](int width) {
        const int before = viewer.GetClientSize().GetWidth();
        frame.SetSize(wxSize(width, 300));
        ASSERT_TRUE(PumpUntil([&] { return viewer.GetClientSize().GetWidth() != before; }));
    };

    resize(200);
    const TranscriptModel& model = viewer.GetPresenter().GetModel();
    EXPECT_GT(model.At(model.Size() - 1).lines.size(), 1u);
    EXPECT_TRUE(viewer.IsAtEnd());
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.RelayoutPending(); }));
    for (size_t i = 0; i < model.Size(); i += 100)
        EXPECT_GT(model.At(i).lines.size(), 1u) << i;
    EXPECT_GT(viewer.GetLineCountAt(first), 1u);
    EXPECT_TRUE(viewer.IsAtEnd());
    EXPECT_GE(viewer.GetPointOf(newest).x, 0);

    // Scrolled up to the middle, then wider.
    viewer.ScrollToPixel(viewer.GetScrollPosition() / 2);
    long watched = -1;
    for (int i = 1; i <= 1500 && watched < 0; ++i) {
        const long at = all.Find(wxString::Format("line %d ", i));
        if (viewer.GetPointOf(at).y >= 0)
            watched = at;
    }
    ASSERT_GE(watched, 0);
    const wxPoint before = viewer.GetPointOf(watched);
    resize(420);
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.RelayoutPending(); }));
    EXPECT_FALSE(viewer.IsAtEnd());
    EXPECT_EQ(viewer.GetPointOf(watched).y, before.y);
    EXPECT_EQ(viewer.GetLineCountAt(first), 1u);
}

// A flood of emoticon lines: one bitmap per emoticon and height, shared by
// every picture of it; the lines are laid out a slice at a time (a bounded
// part of their text per frame, never cutting an entry), and what is
// posted to the window meanwhile is handled between slices.
TEST(TranscriptView, AnEmoticonFloodIsLaidOutInSlicesWithSharedBitmaps)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    const TranscriptModel& model = viewer.GetPresenter().GetModel();
    wxString line;
    for (const char* shortcut : {":)", "(y)", ":D", ";)"})
        for (int i = 0; i < 100; ++i)
            line << shortcut << " word ";
    const size_t bitmaps = CountEmoticonBitmaps();
    for (int i = 0; i < 60; ++i)
        viewer.GetPresenter().AddMessage("Bob", line, Blue(), wxDateTime::Now(), false, false);
    // Each emoticon as drawn and at the line's height, once.
    EXPECT_LE(CountEmoticonBitmaps() - bitmaps, 8u);
    const size_t made = CountEmoticonBitmaps();
    for (int i = 0; i < 60; ++i)
        viewer.GetPresenter().AddMessage("Bob", line, Blue(), wxDateTime::Now(), false, false);
    EXPECT_EQ(CountEmoticonBitmaps(), made);
    std::set<const TranscriptPicture*> pictures;
    for (size_t i = 0; i < model.Size(); ++i)
        for (const TranscriptRun& run : model.At(i).GetRuns())
            if (run.picture)
                pictures.insert(run.picture.get());
    EXPECT_EQ(pictures.size(), 4u);

    // One frame's slice.
    ASSERT_EQ(model.FirstUnlaid(), 0u);
    EXPECT_TRUE(viewer.ShowSlice());
    const size_t laid = model.FirstUnlaid();
    ASSERT_GE(laid, 1u);
    EXPECT_LT(laid, model.Size());
    size_t characters = 0;
    for (size_t i = 0; i + 1 < laid; ++i)
        characters += model.At(i).GetLength();
    EXPECT_LT(characters, SessionViewer::kSliceCharacters);
    EXPECT_TRUE(viewer.GetPresenter().FramePending());

    // The rest in the next frames, with the window's own events between.
    size_t laidWhenHandled = model.Size();
    viewer.CallAfter([&] { laidWhenHandled = model.FirstUnlaid(); });
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.GetPresenter().FramePending(); }));
    EXPECT_LT(laidWhenHandled, model.Size());
    EXPECT_EQ(model.FirstUnlaid(), model.Size());
    EXPECT_TRUE(viewer.IsAtEnd());
    EXPECT_GE(viewer.GetPointOf(viewer.GetValue().rfind("word")).x, 0);
}

namespace {

// The colour on the screen at `at` in the window (as drawn last).
wxColour ColourAt(wxWindow& window, const wxPoint& at)
{
    window.Refresh();
    window.Update();
    wxClientDC screen(&window);
    wxBitmap copy(1, 1);
    wxMemoryDC memory(copy);
    memory.Blit(0, 0, 1, 1, &screen, at.x, at.y);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = copy.ConvertToImage();
    return wxColour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
}

} // namespace

// The transcript shows when it has the keyboard: a frame in the selection
// colour, gone when the keyboard moves on.
TEST(TranscriptFocus, TheFocusedTranscriptIsFramed)
{
    EnsureAppStarted();
    Shown shown;
    SessionViewer& viewer = *shown.viewer;
    auto* other = new wxTextCtrl(viewer.GetParent(), wxID_ANY);
    viewer.SetSize(0, 0, 400, 240);
    other->SetSize(0, 250, 200, 30);
    const wxRect place = viewer.GetScreenRect();
    wxUIActionSimulator().MouseMove(place.GetLeft() + 50, place.GetTop() + 50);
    const wxPoint edge(1, 120);
    viewer.SetFocus();
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return viewer.HasFocus(); }));
    EXPECT_EQ(ColourAt(viewer, edge), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    other->SetFocus();
    ASSERT_TRUE(conversationtest::LoopUntil([&] { return !viewer.HasFocus(); }));
    EXPECT_EQ(ColourAt(viewer, edge), *wxWHITE);
}
