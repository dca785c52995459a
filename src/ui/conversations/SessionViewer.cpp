/*
 * A self-drawn transcript window: the entries of its TranscriptPresenter's model are broken into
 * lines here, painted through a buffered DC, scrolled by a pixel offset and selected with mouse
 * and keys. New entries are laid out in bounded slices, on a frame timer and then in idle time,
 * with FirstUnlaid as the border between shown and waiting entries. After a width change, the
 * entries in view are redone at once and the rest from the bottom up on a relayout timer. Rows are
 * absolute entry numbers, with an optional banner one row before the first, and m_viewTop holds
 * the view still when entries leave the front. TranscriptFonts caches a bounded set of fonts,
 * their metrics and short-text widths for layout, painting and hit tests.
 */
#include "ui/conversations/SessionViewer.h"

#include "resources/EmoticonPictures.h"
#include "ui/conversations/EmoticonLogic.h"
#include "ui/conversations/TextStyle.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Space left and right of the text, and between two entries.
constexpr int kMargin = 4;
// Added once to each entry's height, below its lines.
constexpr int kEntryGap = 2;
// A frame: entries arriving within it are laid out and painted together,
// this many milliseconds at most at a time; more wait for the next slice,
// when the program is idle again (input, painting and queued events
// first).
constexpr int kFrameMilliseconds = 16;
// The time budget of one slice; a slice also stops after kSliceCharacters laid-out characters,
// whichever comes first.
constexpr int kSliceMilliseconds = 12;
// While slices follow each other the window is painted this often.
constexpr int kSlicePaintMilliseconds = 50;
// Texts this short are measured once per font.
constexpr size_t kShortText = 8;
// When one font's cache of short texts reaches this many, it is emptied at once rather than
// trimmed.
constexpr size_t kShortTexts = 256;
// One step of the mouse wheel or the arrow keys.
constexpr int kLineStep = 20;
// After a width change, the entries out of view are laid out again this
// many milliseconds at a time, with a pause between.
constexpr int kRelayoutMilliseconds = 8;
// The relayout timer waits this long between batches, so input and painting run in between.
constexpr int kRelayoutPause = 10;

// Characters a line may break before or after as well as at spaces.
bool IsWide(wxUniChar::value_type code)
{
    // A line may break before any character in these ranges, and after one.
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF)
           || (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF) || code >= 0x20000;
}

// The text as drawn: tabs as spaces (same positions).
wxString DisplayText(const TranscriptEntry& entry)
{
    // One space for one tab, so every offset into the drawn text is the same as in GetText, which
    // selection, copying and address lookups use.
    wxString text = entry.GetText();
    text.Replace("\t", " ");
    return text;
}

// Where each character of a text ends, trailing spaces included (the
// toolkit gives a space at the end of a text no width).
std::vector<int> Extents(wxDC& dc, const wxString& text)
{
    std::vector<int> extents;
    if (!text.empty()) {
        wxArrayInt measured;
        // An "x" is appended so a trailing space gets its width, and the extents are cut back to
        // the text's length; for "a ", the extents of "a x" are taken and the first two kept, the
        // second one including the space.
        dc.GetPartialTextExtents(text + "x", measured);
        const size_t count = std::min<size_t>(measured.size(), text.length());
        extents.assign(measured.begin(), measured.begin() + static_cast<ptrdiff_t>(count));
    }
    return extents;
}

// Measuring without a shown window.
class MeasuringDC
{
public:
    explicit MeasuringDC(wxWindow* window) : m_client(window)
    {
        // Without a usable client DC (no shown window) the text is measured on a 1 by 1 bitmap
        // selected into a memory DC.
        if (!m_client.IsOk()) {
            m_bitmap = wxBitmap(1, 1);
            m_memory.SelectObject(m_bitmap);
        }
    }
    // Whichever DC the constructor found usable.
    wxDC& Get() { return m_client.IsOk() ? static_cast<wxDC&>(m_client) : static_cast<wxDC&>(m_memory); }

private:
    wxClientDC m_client;
    wxBitmap m_bitmap;
    wxMemoryDC m_memory;
};

} // namespace

// ---- BitmapPicture ----

BitmapPicture::BitmapPicture(const wxBitmap& bitmap, const wxString& text) : m_bitmap(bitmap), m_text(text)
{
}

int BitmapPicture::GetWidth() const
{
    // An invalid bitmap takes no room and is not drawn.
    return m_bitmap.IsOk() ? m_bitmap.GetWidth() : 0;
}

int BitmapPicture::GetHeight() const
{
    return m_bitmap.IsOk() ? m_bitmap.GetHeight() : 0;
}

void BitmapPicture::Draw(wxDC& dc, int x, int y) const
{
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, x, y, true);
}

// ---- TranscriptFonts ----

TranscriptFonts::TranscriptFonts()
{
    // Fonts handed out stay where they are.
    m_slots.reserve(kCapacity);
}

// A lookup only: it does not advance the use clock or create a slot, and returns null when the
// look's font is not cached.
const TranscriptFonts::Font* TranscriptFonts::Find(const RunLook& look) const
{
    for (const Slot& slot : m_slots)
        if (slot.look.SameFont(look))
            return &slot.font;
    return nullptr;
}

const TranscriptFonts::Font& TranscriptFonts::Get(const RunLook& look, wxDC& dc)
{
    return SlotOf(look, dc).font;
}

std::vector<int> TranscriptFonts::Extents(const RunLook& look, wxDC& dc, const wxString& text)
{
    Slot& slot = SlotOf(look, dc);
    // Only texts up to kShortText characters are looked up in and stored to the slot's cache;
    // longer ones are measured each time.
    const bool isShort = text.length() <= kShortText;
    if (isShort) {
        const auto found = slot.shortTexts.find(text);
        if (found != slot.shortTexts.end())
            return found->second;
    }
    dc.SetFont(slot.font.font);
    std::vector<int> extents = ::Extents(dc, text);
    if (isShort) {
        // At kShortTexts the whole cache is dropped before the new text is added, so it never
        // holds more than that.
        if (slot.shortTexts.size() >= kShortTexts)
            slot.shortTexts.clear();
        slot.shortTexts.emplace(text, extents);
    }
    return extents;
}

TranscriptFonts::Slot& TranscriptFonts::SlotOf(const RunLook& look, wxDC& dc)
{
    // The clock advances on each lookup, so each slot's used value tells how recently it was last
    // asked for.
    ++m_clock;
    for (Slot& slot : m_slots) {
        if (slot.look.SameFont(look)) {
            slot.used = m_clock;
            return slot;
        }
    }
    Slot* slot = nullptr;
    // Up to kCapacity a new slot is added; the reserve in the constructor means this never moves
    // existing slots. After that the least recently used slot is taken over.
    if (m_slots.size() < kCapacity) {
        m_slots.emplace_back();
        slot = &m_slots.back();
    } else {
        slot = &*std::min_element(m_slots.begin(), m_slots.end(),
                                  [](const Slot& a, const Slot& b) { return a.used < b.used; });
    }
    slot->look = look;
    slot->used = m_clock;
    // A reused slot's cached widths belonged to its old font and are dropped.
    slot->shortTexts.clear();
    slot->font.font = MakeFont(look);
    dc.SetFont(slot->font.font);
    wxCoord width = 0, height = 0, descent = 0;
    // "Xg" gives the full height and the descent; for height 16 and descent 4 the ascent is 12.
    // Height is at least 1 and ascent at least 0.
    dc.GetTextExtent("Xg", &width, &height, &descent);
    slot->font.height = std::max(1, height);
    slot->font.ascent = std::max(0, height - descent);
    return *slot;
}

// ---- SessionViewer ----

SessionViewer::SessionViewer(wxWindow* parent, wxWindowID id, const TranscriptLooks& looks, size_t limit)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize,
               wxVSCROLL | wxALWAYS_SHOW_SB | wxBORDER_THEME | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "text"),
      m_presenter(*this, looks, limit)
{
    // The background is never erased by the toolkit; OnPaint clears and draws everything itself
    // through a buffered DC.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    SetCursor(wxCursor(wxCURSOR_IBEAM));
    // The frame timer fires once per start; RequestFrame starts it.
    m_frameTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFrame(); });
    m_relayoutTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The relayout timer restarts itself while LayOutSome reports rows left, with
        // kRelayoutPause between batches.
        if (LayOutSome(kRelayoutMilliseconds))
            m_relayoutTimer.StartOnce(kRelayoutPause);
    });
    Bind(wxEVT_PAINT, &SessionViewer::OnPaint, this);
    // The focus frame in OnPaint depends on HasFocus, so gaining or losing focus redraws; Skip
    // lets the event go on to other handlers.
    auto redrawFrame = [this](wxFocusEvent& event) {
        Refresh();
        event.Skip();
    };
    Bind(wxEVT_SET_FOCUS, redrawFrame);
    Bind(wxEVT_KILL_FOCUS, redrawFrame);
    Bind(wxEVT_IDLE, &SessionViewer::OnIdle, this);
    Bind(wxEVT_SIZE, &SessionViewer::OnSize, this);
    // All vertical scrollbar events go to OnScroll, which maps each to a new pixel offset.
    for (wxEventType type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(wxEventTypeTag<wxScrollWinEvent>(type), &SessionViewer::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &SessionViewer::OnWheel, this);
    Bind(wxEVT_LEFT_DOWN, &SessionViewer::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &SessionViewer::OnLeftDown, this);
    Bind(wxEVT_MOTION, &SessionViewer::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &SessionViewer::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SessionViewer::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &SessionViewer::OnKeyDown, this);
    Bind(wxEVT_CONTEXT_MENU, &SessionViewer::OnContextMenu, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, wxID_SELECTALL);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Copy(); }, wxID_COPY);
    // Sets the scrollbar for the empty window.
    UpdateScrollbar();
}

SessionViewer::~SessionViewer()
{
    // Both timers are stopped so neither fires on a window being destroyed.
    m_frameTimer.Stop();
    m_relayoutTimer.Stop();
}

void SessionViewer::RequestFrame()
{
    // While the timer runs, further entries join the coming frame instead of restarting it, so a
    // burst is shown at most once per kFrameMilliseconds.
    if (!m_frameTimer.IsRunning())
        m_frameTimer.StartOnce(kFrameMilliseconds);
}

std::shared_ptr<const TranscriptPicture> SessionViewer::MakeEmoticon(size_t index, const wxString& text,
                                                                    const RunLook& look)
{
    // An index outside the emoticon table gives no picture.
    if (index >= Emoticons().size())
        return nullptr;
    // A cached font avoids making a DC; only an unknown look is measured, and the emoticon is
    // scaled to that font's line height.
    const TranscriptFonts::Font* font = m_fonts.Find(look);
    if (!font) {
        MeasuringDC measuring(this);
        font = &m_fonts.Get(look, measuring.Get());
    }
    const wxBitmap bitmap = GetEmoticonBitmap(Emoticons()[index].name, font->height);
    if (!bitmap.IsOk())
        return nullptr;
    return std::make_shared<BitmapPicture>(bitmap, text);
}

int SessionViewer::PictureAscent(const TranscriptRun& run, wxDC& dc)
{
    const TranscriptFonts::Font& font = m_fonts.Get(run.look, dc);
    const int height = run.picture->GetHeight();
    // The picture's bottom goes as far below the baseline as the font's descent; for a font 16
    // high with ascent 12 and a picture 20 high, the ascent is 16. The clamp keeps it within 0 to
    // height, so a picture 3 high gets 0.
    return std::clamp(height - (font.height - font.ascent), 0, height);
}

void SessionViewer::OnFrame()
{
    ShowSlice();
}

bool SessionViewer::ShowSlice()
{
    // The slice does the frame's work, so a pending frame timer would be redundant.
    m_frameTimer.Stop();
    // While entries remain, wxWakeUpIdle makes sure an idle event comes and OnIdle takes the next
    // slice; once all are laid out, the presenter is told the frame is shown.
    m_slicing = ShowWaiting(kSliceMilliseconds, kSliceCharacters);
    if (m_slicing)
        wxWakeUpIdle();
    else
        m_presenter.FrameShown();
    return m_slicing;
}

void SessionViewer::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // RequestMore keeps idle events coming for as long as slices remain.
    if (m_slicing && ShowSlice())
        event.RequestMore();
}

void SessionViewer::ShowPending()
{
    // Used before position queries: every waiting entry is laid out now, with no time or character
    // limit, and any slicing ends.
    m_frameTimer.Stop();
    m_slicing = false;
    ShowWaiting(-1, 0);
    m_presenter.FrameShown();
}

bool SessionViewer::ShowWaiting(int milliseconds, size_t characters)
{
    TranscriptModel& model = m_presenter.GetModel();
    // Nothing to do without a width or with every entry already laid out.
    if (LayoutWidth() <= 0 || model.FirstUnlaid() >= model.Size())
        return false;
    const bool more = LayOutPending(milliseconds, characters);
    // Keep the line at the top of the view where it is (entries that
    // left the front moved it), unless the view follows the newest.
    if (m_follow)
        m_scrollY = MaxScroll();
    else
        m_scrollY = std::clamp<int64_t>(m_viewTop - FrontTop() + BannerHeight(), 0, MaxScroll());
    RememberView();
    const auto now = std::chrono::steady_clock::now();
    // Painting is held back while slices follow each other: at most once per
    // kSlicePaintMilliseconds, and always after the last slice.
    if (!more || now - m_lastShown >= std::chrono::milliseconds(kSlicePaintMilliseconds)) {
        m_lastShown = now;
        UpdateScrollbar();
        Refresh();
    }
    return more;
}

void SessionViewer::RefreshTexts()
{
    // Positions in the old texts do not stand for the same characters.
    m_selecting = false;
    // An equal anchor and caret mean no selection.
    m_anchor = m_caret = Mark();
    // When no own words changed, the layout stands.
    if (!m_presenter.RemakeOwnWords())
        return;
    if (LayoutWidth() <= 0)
        m_layoutWidth = -1; // laid out when the window has a width again
    LayOutAgain(true);
}

// ---- rows ----

int64_t SessionViewer::FirstRow() const
{
    const TranscriptModel& model = m_presenter.GetModel();
    // The banner, when there is one, is the row just before the first entry.
    return static_cast<int64_t>(model.FirstNumber()) - (model.GetBanner() ? 1 : 0);
}

int64_t SessionViewer::EndRow() const
{
    const TranscriptModel& model = m_presenter.GetModel();
    // Entries not yet laid out are not rows: they are not painted, scrolled to or hit.
    return static_cast<int64_t>(model.FirstNumber() + model.FirstUnlaid());
}

TranscriptEntry* SessionViewer::RowEntry(int64_t row)
{
    // The non-const form shares the const lookup.
    return const_cast<TranscriptEntry*>(static_cast<const SessionViewer*>(this)->RowEntry(row));
}

const TranscriptEntry* SessionViewer::RowEntry(int64_t row) const
{
    const TranscriptModel& model = m_presenter.GetModel();
    const int64_t first = static_cast<int64_t>(model.FirstNumber());
    // Below the first entry only the banner row exists.
    if (row < first)
        return row == first - 1 ? model.GetBanner() : nullptr;
    const auto index = static_cast<size_t>(row - first);
    return index < model.Size() ? &model.At(index) : nullptr;
}

int64_t SessionViewer::RowTop(int64_t row) const
{
    const TranscriptModel& model = m_presenter.GetModel();
    // Rows before the first entry, and an empty model, sit at 0. Entries sit below the banner,
    // measured from entry 0's top; for a banner 40 high, entry 0 at top 300 and this entry at 360,
    // the row starts at 40 + 360 - 300 = 100.
    if (row < static_cast<int64_t>(model.FirstNumber()) || model.Empty())
        return 0;
    const TranscriptEntry* entry = RowEntry(row);
    return BannerHeight() + (entry ? entry->top : 0) - model.At(0).top;
}

int64_t SessionViewer::ContentHeight() const
{
    const TranscriptModel& model = m_presenter.GetModel();
    // With no entry laid out, only the banner counts toward the height.
    if (model.FirstUnlaid() == 0)
        return BannerHeight();
    const int64_t last = EndRow() - 1;
    // The bottom of the last laid-out row.
    return RowTop(last) + RowEntry(last)->height;
}

int64_t SessionViewer::RowAtY(int64_t y) const
{
    int64_t low = FirstRow();
    int64_t high = EndRow();
    // The first row whose bottom is below y.
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (RowTop(middle) + RowEntry(middle)->height <= y)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// ---- layout ----

int SessionViewer::LayoutWidth() const
{
    // A client width of 1 or less counts as no width (-1); any other gives at least 20 pixels for
    // text.
    const int client = GetClientSize().GetWidth();
    if (client <= 1)
        return -1;
    return std::max(20, client - 2 * kMargin);
}

bool SessionViewer::LayOutPending(int milliseconds, size_t characters)
{
    TranscriptModel& model = m_presenter.GetModel();
    const int width = LayoutWidth();
    if (width <= 0)
        return false;
    MeasuringDC measuring(this);
    wxDC& dc = measuring.Get();
    // The banner is redone when its width is stale; it does not count toward the slice's
    // characters.
    if (TranscriptEntry* banner = model.GetBanner())
        if (banner->layoutWidth != width)
            LayOut(*banner, dc, width);
    // A negative budget gives an end in the past but no limit, because the loop checks the time
    // only when milliseconds is zero or more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    size_t measured = 0;
    size_t i = model.FirstUnlaid();
    for (; i < model.Size(); ++i) {
        // A slice ends after its time or its characters, never before an entry.
        if (milliseconds >= 0 && i > model.FirstUnlaid()
            && (measured >= characters || std::chrono::steady_clock::now() >= end))
            break;
        TranscriptEntry& entry = model.At(i);
        // Entries already laid out at this width cost nothing and do not count toward the
        // characters.
        if (entry.layoutWidth != width) {
            LayOut(entry, dc, width);
            measured += entry.GetLength();
        }
        // Each entry starts where the one before ends; entry 0 starts at 0.
        entry.top = i == 0 ? 0 : model.At(i - 1).top + model.At(i - 1).height;
    }
    // Moves the border, so these entries become rows.
    model.SetLaidOut(i);
    return i < model.Size();
}

void SessionViewer::RestackFrom(size_t index)
{
    TranscriptModel& model = m_presenter.GetModel();
    // Entry 0 keeps its top; each later laid-out entry is stacked right after the one before, from
    // the changed one down.
    for (size_t i = std::max<size_t>(index, 1); i < model.FirstUnlaid(); ++i)
        model.At(i).top = model.At(i - 1).top + model.At(i - 1).height;
}

SessionViewer::Anchor SessionViewer::TakeAnchor() const
{
    Anchor anchor;
    if (EndRow() <= FirstRow())
        return anchor;
    // The row at the view's top and how far into it the view starts; with the view at 100 and that
    // row at 90, the offset is 10.
    anchor.row = std::min(RowAtY(m_scrollY), EndRow() - 1);
    anchor.offset = m_scrollY - RowTop(anchor.row);
    // The first entry that starts in view stays where it is (the one cut
    // at the top may change its height).
    if (anchor.offset > 0 && anchor.row + 1 < EndRow()) {
        // A row cut at the top is passed over for the next one, which then has a negative offset
        // (for a next row at 120, -20), since the cut row's height may change.
        ++anchor.row;
        anchor.offset = m_scrollY - RowTop(anchor.row);
    }
    return anchor;
}

void SessionViewer::RestoreAnchor(const Anchor& anchor)
{
    // Following the end, or an anchor no longer among the rows, gives the end or just a clamp to
    // the new maximum.
    if (m_follow || EndRow() <= FirstRow() || anchor.row < FirstRow() || anchor.row >= EndRow()) {
        m_scrollY = m_follow ? MaxScroll() : std::min<int64_t>(m_scrollY, MaxScroll());
    } else {
        const int64_t height = RowEntry(anchor.row)->height;
        // A positive offset is kept inside the row's new height, so a shorter row does not move
        // the view into the next one; a negative offset is kept as it was.
        const int64_t offset = anchor.offset > 0 ? std::min(anchor.offset, std::max<int64_t>(0, height - 1))
                                                 : anchor.offset;
        m_scrollY = std::clamp<int64_t>(RowTop(anchor.row) + offset, 0, MaxScroll());
    }
    RememberView();
}

void SessionViewer::EnsureLaidOut(int64_t row)
{
    TranscriptEntry* entry = RowEntry(row);
    const int width = LayoutWidth();
    // Nothing to do without an entry or a width, when the entry is already at this width, or when
    // it has never been laid out.
    if (!entry || width <= 0 || entry->layoutWidth == width || entry->layoutWidth < 0)
        return;
    // The anchor is taken before the relayout, so the line at the top stays in place when this
    // entry's height changes.
    const Anchor anchor = TakeAnchor();
    MeasuringDC measuring(this);
    LayOut(*entry, measuring.Get(), width);
    const int64_t first = static_cast<int64_t>(m_presenter.GetModel().FirstNumber());
    // The banner row has no entries below it to restack.
    if (row >= first)
        RestackFrom(static_cast<size_t>(row - first));
    RestoreAnchor(anchor);
}

bool SessionViewer::LayOutView()
{
    const int width = LayoutWidth();
    if (width <= 0 || EndRow() <= FirstRow())
        return false;
    const Anchor anchor = TakeAnchor();
    TranscriptModel& model = m_presenter.GetModel();
    const int64_t first = static_cast<int64_t>(model.FirstNumber());
    // Enough rows to fill one client height are redone.
    const int64_t page = GetClientSize().GetHeight();
    MeasuringDC measuring(this);
    wxDC& dc = measuring.Get();
    int64_t lowest = EndRow();
    int64_t covered = 0;
    // lowest records the first row actually redone, where restacking must begin.
    auto layOut = [&](int64_t row) {
        TranscriptEntry* entry = RowEntry(row);
        if (entry->layoutWidth != width) {
            LayOut(*entry, dc, width);
            lowest = std::min(lowest, row);
        }
        covered += entry->height;
    };
    // Following the end, rows are redone from the newest backward until their heights cover the
    // page.
    if (m_follow) {
        // The newest entries, back until the view is full.
        for (int64_t row = EndRow() - 1; row >= FirstRow() && covered < page; --row)
            layOut(row);
    } else {
        // Otherwise from the anchor row down, until the page plus the anchor's offset is covered.
        for (int64_t row = anchor.row; row < EndRow() && covered < page + anchor.offset; ++row)
            layOut(row);
    }
    // When no row changed, the tops and the scroll offset stand.
    if (lowest == EndRow())
        return false;
    // The banner row, before the first entry, restacks from entry 0.
    RestackFrom(lowest >= first ? static_cast<size_t>(lowest - first) : 0);
    RestoreAnchor(anchor);
    return true;
}

bool SessionViewer::LayOutSome(int milliseconds)
{
    const int width = LayoutWidth();
    if (width <= 0)
        return false;
    // Entries may have left since the last batch, so the next row is kept within the rows.
    m_relayoutRow = std::min(m_relayoutRow, EndRow() - 1);
    if (m_relayoutRow < FirstRow())
        return false;
    const Anchor anchor = TakeAnchor();
    TranscriptModel& model = m_presenter.GetModel();
    const int64_t first = static_cast<int64_t>(model.FirstNumber());
    MeasuringDC measuring(this);
    wxDC& dc = measuring.Get();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int64_t lowest = EndRow();
    size_t done = 0;
    // From the bottom up, passing over rows already at this width; m_relayoutRow carries the
    // position from batch to batch.
    for (; m_relayoutRow >= FirstRow(); --m_relayoutRow) {
        TranscriptEntry* entry = RowEntry(m_relayoutRow);
        if (entry->layoutWidth == width)
            continue;
        LayOut(*entry, dc, width);
        lowest = m_relayoutRow;
        // The clock is read every few entries only.
        if (++done % 16 == 0 && std::chrono::steady_clock::now() >= end)
            break;
    }
    if (lowest < EndRow()) {
        RestackFrom(lowest >= first ? static_cast<size_t>(lowest - first) : 0);
        RestoreAnchor(anchor);
        UpdateScrollbar();
    }
    // True while rows remain, which restarts the relayout timer.
    return m_relayoutRow >= FirstRow();
}

void SessionViewer::LayOut(TranscriptEntry& entry, wxDC& dc, int width)
{
    const wxString text = DisplayText(entry);
    const size_t length = text.length();
    // The width of each character: a picture's width sits on its run's first character, and line
    // breaks take none.
    std::vector<int> advance(length, 0);
    // Per run: metrics and the width of each character.
    struct Metrics
    {
        int height;
        int ascent;
    };
    std::vector<Metrics> metrics;
    metrics.reserve(entry.GetRuns().size());
    std::vector<int> extents;
    for (const TranscriptRun& run : entry.GetRuns()) {
        if (run.picture) {
            advance[run.start] = run.picture->GetWidth();
            metrics.push_back({run.picture->GetHeight(), PictureAscent(run, dc)});
            continue;
        }
        const TranscriptFonts::Font& font = m_fonts.Get(run.look, dc);
        metrics.push_back({font.height, font.ascent});
        // Measured a line at a time: a line break measures nothing.
        size_t from = run.start;
        const size_t end = std::min<size_t>(run.start + run.length, length);
        while (from < end) {
            size_t to = from;
            while (to < end && text[to] != '\n')
                ++to;
            if (to > from) {
                extents = m_fonts.Extents(run.look, dc, text.substr(from, to - from));
                int previous = 0;
                for (size_t i = 0; i < extents.size() && from + i < to; ++i) {
                    // Extents 7, 14 and 18 give advances 7, 7 and 4; a shrinking extent gives 0.
                    advance[from + i] = std::max(0, extents[i] - previous);
                    previous = extents[i];
                }
            }
            // Steps past the line break.
            from = to + 1;
        }
    }

    entry.lines.clear();
    const std::vector<TranscriptRun>& runs = entry.GetRuns();
    // A line's ascent and its depth below the baseline are each the largest of the runs it
    // touches, so baselines line up. A font 16 high with ascent 12 beside a picture 20 high with
    // ascent 16 gives ascent 16, depth 4 and height 20. An empty line takes the run holding its
    // position.
    auto finish = [&](size_t start, size_t end) {
        TranscriptLine line;
        line.start = static_cast<uint32_t>(start);
        line.end = static_cast<uint32_t>(end);
        int height = 0, ascent = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            const size_t runEnd = runs[r].start + runs[r].length;
            const bool overlaps = runs[r].start < end && runEnd > start;
            const bool holdsEmpty = start == end && runs[r].start <= start && start < runEnd;
            if (overlaps || holdsEmpty) {
                height = std::max(height, metrics[r].height - metrics[r].ascent);
                ascent = std::max(ascent, metrics[r].ascent);
            }
        }
        // A line no run touches takes the entry's last run's metrics.
        if (ascent + height == 0 && !metrics.empty()) {
            ascent = metrics.back().ascent;
            height = metrics.back().height - metrics.back().ascent;
        }
        // Kept within the 16-bit fields.
        line.ascent = static_cast<uint16_t>(std::min(ascent, 0xFFFF));
        line.height = static_cast<uint16_t>(std::min(ascent + height, 0xFFFF));
        entry.lines.push_back(line);
    };

    size_t lineStart = 0;
    size_t breakAt = std::string::npos; // the line may end before this character
    int x = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto code = text[i].GetValue();
        if (code == '\n') {
            finish(lineStart, i);
            lineStart = i + 1;
            x = 0;
            breakAt = std::string::npos;
            continue;
        }
        // A break may come right before a wide character.
        if (IsWide(code) && i > lineStart)
            breakAt = i;
        // A character that would pass the edge ends the line, unless it is the line's first or a
        // space (spaces may hang past the edge).
        if (x + advance[i] > width && i > lineStart && code != ' ') {
            // The line ends at the last break point after its start, or else just before this
            // character; the x of the characters carried over is summed again.
            const size_t end = breakAt != std::string::npos && breakAt > lineStart ? breakAt : i;
            finish(lineStart, end);
            lineStart = end;
            breakAt = std::string::npos;
            x = 0;
            for (size_t j = lineStart; j < i; ++j)
                x += advance[j];
        }
        x += advance[i];
        // A break may come after a space, a hyphen or a wide character. For width 50 and 12-pixel
        // letters with a 4-pixel space, "ab cd" breaks after the space: "d" would end at 52, so
        // the line is "ab " and the next starts with "c" at x 12.
        if (code == ' ' || code == '-' || IsWide(code))
            breakAt = i + 1;
    }
    // The last line is always finished, so even an empty entry has one line.
    finish(lineStart, length);
    entry.lines.shrink_to_fit();

    // The entry's height is the gap plus its lines' heights; m_widest keeps the widest line seen
    // since it was last reset.
    int height = kEntryGap;
    for (const TranscriptLine& line : entry.lines) {
        height += line.height;
        int lineWidth = 0;
        for (size_t i = line.start; i < line.end; ++i)
            lineWidth += advance[i];
        m_widest = std::max(m_widest, lineWidth);
    }
    entry.height = height;
    // Marks the entry as laid out at this width.
    entry.layoutWidth = width;
}

// ---- scrolling ----

int SessionViewer::MaxScroll() const
{
    // The content height less the client height, kept between 0 and the largest int.
    const int64_t most = ContentHeight() - GetClientSize().GetHeight();
    return static_cast<int>(std::clamp<int64_t>(most, 0, std::numeric_limits<int>::max()));
}

void SessionViewer::UpdateScrollbar()
{
    const int page = std::max(1, GetClientSize().GetHeight());
    const int range = static_cast<int>(std::min<int64_t>(ContentHeight(), std::numeric_limits<int>::max()));
    // The range is at least one page, so short content shows a full-length thumb.
    SetScrollbar(wxVERTICAL, static_cast<int>(m_scrollY), page, std::max(range, page));
}

void SessionViewer::SetScroll(int64_t y)
{
    const int64_t next = std::clamp<int64_t>(y, 0, MaxScroll());
    // Set before the early return, so scrolling to the end turns following on even when the offset
    // does not change, and any move above the end turns it off.
    m_follow = next >= MaxScroll();
    if (next == m_scrollY)
        return;
    m_scrollY = next;
    // Entries coming into view that still have an old width's layout.
    if (m_relayoutTimer.IsRunning())
        LayOutView();
    RememberView();
    UpdateScrollbar();
    Refresh();
}

void SessionViewer::RememberView()
{
    // The view's top in the entries' own coordinates, from which ShowWaiting puts the view back
    // after entries leave the front.
    m_viewTop = m_scrollY - BannerHeight() + FrontTop();
}

int64_t SessionViewer::BannerHeight() const
{
    const TranscriptEntry* banner = m_presenter.GetModel().GetBanner();
    // A banner not yet laid out takes no height.
    return banner && banner->layoutWidth >= 0 ? banner->height : 0;
}

int64_t SessionViewer::FrontTop() const
{
    const TranscriptModel& model = m_presenter.GetModel();
    // Entry 0's top, which rises as older entries leave the front; 0 when no entry is laid out.
    return model.FirstUnlaid() > 0 ? model.At(0).top : 0;
}

void SessionViewer::ScrollToEnd()
{
    // Entries still waiting follow as they are laid out.
    m_follow = true;
    SetScroll(MaxScroll());
}

bool SessionViewer::IsAtEnd() const
{
    return m_scrollY >= MaxScroll();
}

void SessionViewer::ScrollToPixel(int y)
{
    SetScroll(y);
}

void SessionViewer::OnScroll(wxScrollWinEvent& event)
{
    if (event.GetOrientation() != wxVERTICAL)
        return;
    // One page is the client height less one line step, and at least one step; a client 300 high
    // gives 280.
    const int page = std::max(kLineStep, GetClientSize().GetHeight() - kLineStep);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        SetScroll(0);
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        SetScroll(MaxScroll());
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        SetScroll(m_scrollY - kLineStep);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        SetScroll(m_scrollY + kLineStep);
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        SetScroll(m_scrollY - page);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        SetScroll(m_scrollY + page);
    else
        SetScroll(event.GetPosition());
}

void SessionViewer::OnWheel(wxMouseEvent& event)
{
    const int delta = std::max(1, event.GetWheelDelta());
    const int lines = std::max(1, event.GetLinesPerAction());
    // For a rotation of 120, a delta of 120 and 3 lines per action, the view moves 60 pixels up; a
    // negative rotation moves it down. The max(1) guards keep the division and product nonzero.
    SetScroll(m_scrollY - static_cast<int64_t>(event.GetWheelRotation()) * lines * kLineStep / delta);
}

void SessionViewer::OnSize(wxSizeEvent& event)
{
    event.Skip();
    const int width = LayoutWidth();
    // Only a change of width lays everything out again; other size changes lay out waiting entries
    // and clamp the offset.
    LayOutAgain(width > 0 && width != m_layoutWidth);
}

void SessionViewer::LayOutAgain(bool all)
{
    const int width = LayoutWidth();
    // Following the end is saved and set back after the layout calls.
    const bool follow = m_follow;
    if (all && width > 0) {
        // The entries in view now, the others a little at a time.
        m_layoutWidth = width;
        m_widest = 0;
        LayOutView();
        // The remaining rows are redone by the relayout timer, starting from the last.
        m_relayoutRow = EndRow() - 1;
        if (!m_relayoutTimer.IsRunning())
            m_relayoutTimer.StartOnce(kRelayoutPause);
    }
    // New entries a slice now, the rest in the next frames.
    if (LayOutPending(kSliceMilliseconds, kSliceCharacters)) {
        m_slicing = true;
        wxWakeUpIdle();
    }
    m_follow = follow;
    // Following puts the view at the new end; otherwise the old offset is clamped to the new
    // maximum.
    m_scrollY = follow ? MaxScroll() : std::min<int64_t>(m_scrollY, MaxScroll());
    RememberView();
    UpdateScrollbar();
    Refresh();
}

// ---- painting ----

std::vector<SessionViewer::Piece> SessionViewer::Pieces(int64_t row, const TranscriptEntry& entry,
                                                        const wxString& text, const TranscriptLine& line, wxDC& dc)
{
    // Every place where the look, a web address or the selection starts
    // or ends cuts the line.
    std::vector<size_t> cuts = {line.start, line.end};
    // The runs of this line only (an entry may hold hundreds of pictures).
    const std::vector<TranscriptRun>& runs = entry.GetRuns();
    // The runs are in start order: upper_bound finds the first run starting after the line's
    // start, and the step back gives the run holding it.
    auto run = std::upper_bound(runs.begin(), runs.end(), static_cast<size_t>(line.start),
                                [](size_t at, const TranscriptRun& r) { return at < r.start; });
    if (run != runs.begin())
        --run;
    for (; run != runs.end() && run->start <= line.end; ++run) {
        cuts.push_back(run->start);
        cuts.push_back(run->start + run->length);
    }
    // Web addresses are found in the whole entry's text, so an address running over a line break
    // still cuts the line right.
    const auto addresses = FindWebAddresses(text);
    for (const auto& address : addresses) {
        cuts.push_back(address.first);
        cuts.push_back(address.second);
    }
    size_t selectedFrom = 0, selectedTo = 0;
    if (const auto selection = Selection()) {
        const Mark& from = selection->first;
        const Mark& to = selection->second;
        if (from.row <= row && row <= to.row) {
            selectedFrom = from.row == row ? from.offset : 0;
            // On a row inside the selection the selection runs from 0; past its end is length + 1,
            // so the line's last piece still lies within it.
            selectedTo = to.row == row ? to.offset : text.length() + 1;
            cuts.push_back(selectedFrom);
            cuts.push_back(std::min(selectedTo, text.length()));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    // Sorted and without duplicates, each neighbouring pair of cuts is one piece; pairs outside
    // the line or empty are dropped below.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    std::vector<Piece> pieces;
    int x = kMargin;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const size_t from = cuts[c];
        const size_t to = cuts[c + 1];
        if (from < line.start || to > line.end || from >= to)
            continue;
        Piece piece;
        piece.from = from;
        piece.to = to;
        piece.run = entry.RunAt(from);
        if (!piece.run)
            continue;
        for (const auto& address : addresses)
            piece.link = piece.link || (address.first <= from && to <= address.second);
        piece.selected = selectedFrom <= from && to <= selectedTo && selectedFrom < selectedTo;
        piece.x = x;
        if (piece.run->picture) {
            piece.width = piece.run->picture->GetWidth();
        } else {
            const std::vector<int> extents = m_fonts.Extents(piece.run->look, dc, text.substr(from, to - from));
            // The last extent is the piece's full width.
            piece.width = extents.empty() ? 0 : extents.back();
        }
        x += piece.width;
        pieces.push_back(piece);
    }
    return pieces;
}

void SessionViewer::DrawLine(wxDC& dc, int64_t row, const TranscriptEntry& entry, const wxString& text,
                             const TranscriptLine& line, int y)
{
    const wxColour selectedBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const std::vector<Piece> pieces = Pieces(row, entry, text, line, dc);
    for (const Piece& piece : pieces) {
        const TranscriptRun& run = *piece.run;
        if (piece.selected) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(selectedBack));
            dc.DrawRectangle(piece.x, y, piece.width, line.height);
        }
        if (run.picture) {
            // The picture's top is the line's baseline less the picture's own ascent.
            run.picture->Draw(dc, piece.x, y + line.ascent - PictureAscent(run, dc));
            continue;
        }
        const TranscriptFonts::Font& font = m_fonts.Get(run.look, dc);
        // A copy, so underlining a link does not touch the cached font.
        wxFont drawn = font.font;
        wxColour colour(run.look.red, run.look.green, run.look.blue);
        if (piece.link) {
            drawn.SetUnderlined(true);
            colour = wxColour(0, 0, 238);
        }
        dc.SetFont(drawn);
        dc.SetTextForeground(piece.selected ? selectedText : colour);
        // The text's top is the line's baseline less the font's ascent, so runs of different sizes
        // share a baseline.
        dc.DrawText(text.substr(piece.from, piece.to - piece.from), piece.x, y + line.ascent - font.ascent);
    }
}

void SessionViewer::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int height = GetClientSize().GetHeight();
    // Painting starts at the row at the view's top and stops at the first row below the window;
    // only lines that overlap the window are drawn.
    for (int64_t row = RowAtY(m_scrollY); row < EndRow(); ++row) {
        const TranscriptEntry* entry = RowEntry(row);
        int64_t y = RowTop(row) - m_scrollY;
        if (y >= height)
            break;
        const wxString text = DisplayText(*entry);
        for (const TranscriptLine& line : entry->lines) {
            if (y + line.height > 0 && y < height)
                DrawLine(dc, row, *entry, text, line, static_cast<int>(y));
            y += line.height;
        }
    }
    // With the keyboard here, a frame in the selection colour says so.
    if (HasFocus()) {
        // A frame 2 device-independent pixels wide, at least 1, set in by half its width so the
        // pen stays inside the window.
        const int width = std::max(1, FromDIP(2));
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), width));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const wxSize size = GetClientSize();
        dc.DrawRectangle(width / 2, width / 2, size.GetWidth() - width + 1, size.GetHeight() - width + 1);
    }
}

// ---- positions, hit tests and selection ----

std::optional<SessionViewer::Mark> SessionViewer::HitTest(const wxPoint& point)
{
    if (EndRow() <= FirstRow())
        return std::nullopt;
    // y in content coordinates.
    const int64_t y = m_scrollY + point.y;
    int64_t row = RowAtY(std::max<int64_t>(0, y));
    // Below the last row the hit goes to the end of the last entry.
    if (row >= EndRow()) {
        const TranscriptEntry* last = RowEntry(EndRow() - 1);
        return Mark{EndRow() - 1, last->GetLength()};
    }
    const TranscriptEntry* entry = RowEntry(row);
    int64_t top = RowTop(row);
    const TranscriptLine* hit = nullptr;
    // A y in the gap below the last line still hits that last line.
    for (const TranscriptLine& line : entry->lines) {
        hit = &line;
        if (y < top + line.height)
            break;
        top += line.height;
    }
    // An entry without lines is hit at its start.
    if (!hit)
        return Mark{row, 0};
    const wxString text = DisplayText(*entry);
    MeasuringDC measuring(this);
    wxDC& dc = measuring.Get();
    for (const Piece& piece : Pieces(row, *entry, text, *hit, dc)) {
        // Pieces left of the point are passed over; a point in the margin before a piece lands at
        // its start.
        if (point.x >= piece.x + piece.width)
            continue;
        if (point.x < piece.x)
            return Mark{row, piece.from};
        if (piece.run->picture)
            return Mark{row, point.x < piece.x + piece.width / 2 ? piece.from : piece.to};
        dc.SetFont(m_fonts.Get(piece.run->look, dc).font);
        const std::vector<int> extents = Extents(dc, text.substr(piece.from, piece.to - piece.from));
        int previous = 0;
        for (size_t i = 0; i < extents.size(); ++i) {
            // The point lands before character i when left of that character's middle; with
            // extents 7 and 14, x 5 is past the first middle (3) but before the second (10),
            // giving offset 1.
            if (point.x - piece.x < (previous + extents[i]) / 2)
                return Mark{row, piece.from + i};
            previous = extents[i];
        }
        return Mark{row, piece.to};
    }
    // Past the last piece the hit is at the line's end.
    return Mark{row, hit->end};
}

wxString SessionViewer::AddressAt(const wxPoint& point)
{
    const auto mark = HitTest(point);
    if (!mark)
        return wxString();
    const TranscriptEntry* entry = RowEntry(mark->row);
    if (!entry)
        return wxString();
    // GetText has the same offsets as the drawn text, since tabs become single spaces.
    const wxString text = entry->GetText();
    for (const auto& address : FindWebAddresses(text))
        if (address.first <= mark->offset && mark->offset < address.second)
            return text.substr(address.first, address.second - address.first);
    return wxString();
}

std::optional<SessionViewer::Mark> SessionViewer::MarkOf(long position) const
{
    if (position < 0)
        return std::nullopt;
    const TranscriptModel& model = m_presenter.GetModel();
    if (const TranscriptEntry* banner = model.GetBanner())
        if (static_cast<size_t>(position) <= banner->GetLength())
            return Mark{FirstRow(), static_cast<size_t>(position)};
    const auto found = model.Locate(static_cast<size_t>(position));
    if (!found)
        return std::nullopt;
    return Mark{static_cast<int64_t>(model.FirstNumber() + found->first), found->second};
}

std::optional<std::pair<SessionViewer::Mark, SessionViewer::Mark>> SessionViewer::Selection() const
{
    if (m_anchor == m_caret)
        return std::nullopt;
    // Anchor and caret may lie either way round; Mark's ordering puts them in reading order.
    Mark from = std::min(m_anchor, m_caret);
    Mark to = std::max(m_anchor, m_caret);
    // Entries that left take their part of the selection with them.
    if (from.row < FirstRow())
        from = Mark{FirstRow(), 0};
    if (!(from < to))
        return std::nullopt;
    return std::make_pair(from, to);
}

bool SessionViewer::HasSelection() const
{
    return Selection().has_value();
}

wxString SessionViewer::GetSelectedText() const
{
    const auto selection = Selection();
    if (!selection)
        return wxString();
    wxString text;
    // The end of every entry in the model, those still waiting for layout included.
    const int64_t last = static_cast<int64_t>(m_presenter.GetModel().FirstNumber() + m_presenter.GetModel().Size());
    for (int64_t row = selection->first.row; row <= selection->second.row && row < last; ++row) {
        const TranscriptEntry* entry = RowEntry(row);
        if (!entry)
            continue;
        // Entries are joined with a line break.
        if (row != selection->first.row)
            text << "\n";
        const size_t from = row == selection->first.row ? selection->first.offset : 0;
        const size_t to = row == selection->second.row ? selection->second.offset : entry->GetLength();
        text << entry->GetCopyText(from, to);
    }
    return text;
}

void SessionViewer::SelectAll()
{
    const TranscriptModel& model = m_presenter.GetModel();
    if (model.Empty())
        return;
    m_anchor = Mark{FirstRow(), 0};
    // The selection runs to the end of the last entry, laid out or not.
    m_caret = Mark{static_cast<int64_t>(model.FirstNumber() + model.Size() - 1), model.At(model.Size() - 1).GetLength()};
    SelectionChanged();
}

void SessionViewer::SetSelection(long from, long to)
{
    const auto start = MarkOf(from);
    const auto end = MarkOf(to);
    if (!start || !end)
        return;
    m_anchor = *start;
    m_caret = *end;
    SelectionChanged();
}

void SessionViewer::SelectionChanged()
{
    Refresh();
#if defined(__WXGTK__)
    // The X primary selection follows, for a middle-click paste.
    if (HasSelection() && wxTheClipboard->Open()) {
        // Only the primary selection is set here; the clipboard itself changes only on Copy.
        wxTheClipboard->UsePrimarySelection(true);
        wxTheClipboard->SetData(new wxTextDataObject(GetSelectedText()));
        wxTheClipboard->UsePrimarySelection(false);
        wxTheClipboard->Close();
    }
#endif
}

void SessionViewer::Copy()
{
    if (!HasSelection() || !wxTheClipboard->Open())
        return;
    wxTheClipboard->SetData(new wxTextDataObject(GetSelectedText()));
    wxTheClipboard->Close();
}

wxString SessionViewer::GetValue() const
{
    return m_presenter.GetModel().GetText();
}

const RunLook* SessionViewer::GetLookAt(long position) const
{
    if (position < 0)
        return nullptr;
    const TranscriptModel& model = m_presenter.GetModel();
    const auto found = model.Locate(static_cast<size_t>(position));
    if (!found)
        return nullptr;
    const TranscriptRun* run = model.At(found->first).RunAt(found->second);
    return run ? &run->look : nullptr;
}

size_t SessionViewer::GetLineCountAt(long position)
{
    // Waiting entries are laid out first so the position's row exists, then that row is brought to
    // the current width.
    ShowPending();
    const auto mark = MarkOf(position);
    if (mark)
        EnsureLaidOut(mark->row);
    const TranscriptEntry* entry = mark ? RowEntry(mark->row) : nullptr;
    // 0 for an unknown position or an entry never laid out.
    return entry && entry->layoutWidth >= 0 ? entry->lines.size() : 0;
}

wxPoint SessionViewer::GetPointOf(long position)
{
    ShowPending();
    const auto mark = MarkOf(position);
    if (!mark || mark->row >= EndRow())
        return wxPoint(-1, -1);
    EnsureLaidOut(mark->row);
    const TranscriptEntry* entry = RowEntry(mark->row);
    int64_t y = RowTop(mark->row) - m_scrollY;
    const wxString text = DisplayText(*entry);
    MeasuringDC measuring(this);
    wxDC& dc = measuring.Get();
    for (const TranscriptLine& line : entry->lines) {
        // An empty line has start equal to end; widening it by one lets an offset at its start
        // still match.
        if (mark->offset >= line.start && mark->offset < std::max<size_t>(line.end, line.start + 1)) {
            for (const Piece& piece : Pieces(mark->row, *entry, text, line, dc)) {
                if (mark->offset < piece.from || mark->offset >= piece.to)
                    continue;
                // A position whose line is not wholly in view gives (-1, -1).
                if (y < 0 || y + line.height > GetClientSize().GetHeight())
                    return wxPoint(-1, -1);
                // A quarter into the character: a click there lands before it.
                dc.SetFont(m_fonts.Get(piece.run->look, dc).font);
                const std::vector<int> extents = Extents(dc, text.substr(piece.from, piece.to - piece.from));
                const size_t at = mark->offset - piece.from;
                const int left = at == 0 || extents.empty() ? 0 : extents[std::min(at, extents.size()) - 1];
                const int right = at < extents.size() ? extents[at] : left;
                // With extents 10 and 20 and the offset at the second character, left is 10 and
                // right 20, giving x 12 past the piece's start and the middle of the line.
                return wxPoint(piece.x + left + (right - left) / 4, static_cast<int>(y) + line.height / 2);
            }
        }
        y += line.height;
    }
    return wxPoint(-1, -1);
}

// ---- input ----

void SessionViewer::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    const auto mark = HitTest(event.GetPosition());
    m_pressedAddress = AddressAt(event.GetPosition());
    if (mark) {
        // With Shift the old anchor stays and the click extends the selection.
        if (!event.ShiftDown())
            m_anchor = *mark;
        m_caret = *mark;
    }
    m_selecting = true;
    m_dragged = false;
    // The capture keeps motion and release events coming while dragging outside the window.
    if (!HasCapture())
        CaptureMouse();
    Refresh();
}

void SessionViewer::OnMotion(wxMouseEvent& event)
{
    if (!m_selecting || !event.LeftIsDown()) {
        // Not dragging: the cursor becomes a hand over a web address.
        SetCursor(wxCursor(AddressAt(event.GetPosition()).empty() ? wxCURSOR_IBEAM : wxCURSOR_HAND));
        return;
    }
    // Dragging past the top or the bottom scrolls.
    if (event.GetPosition().y < 0)
        SetScroll(m_scrollY - kLineStep);
    else if (event.GetPosition().y > GetClientSize().GetHeight())
        SetScroll(m_scrollY + kLineStep);
    if (const auto mark = HitTest(event.GetPosition())) {
        // Only a real move of the caret counts as a drag, so a plain click can still open an
        // address.
        if (!(*mark == m_caret)) {
            m_caret = *mark;
            m_dragged = true;
            Refresh();
        }
    }
}

void SessionViewer::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    if (!m_selecting)
        return;
    m_selecting = false;
    if (m_dragged) {
        SelectionChanged();
        return;
    }
    // A click (no drag) on a web address opens it.
    if (!m_pressedAddress.empty() && m_pressedAddress == AddressAt(event.GetPosition()))
        m_presenter.OpenAddress(m_pressedAddress);
}

void SessionViewer::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Losing the capture ends the selection drag; the marks stay.
    m_selecting = false;
}

void SessionViewer::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (event.ControlDown() && key == 'A') {
        SelectAll();
        return;
    }
    // Ctrl+Insert copies as Ctrl+C does.
    if (event.ControlDown() && (key == 'C' || key == WXK_INSERT)) {
        Copy();
        return;
    }
    const int page = std::max(kLineStep, GetClientSize().GetHeight() - kLineStep);
    switch (key) {
    case WXK_UP:
        SetScroll(m_scrollY - kLineStep);
        return;
    case WXK_DOWN:
        SetScroll(m_scrollY + kLineStep);
        return;
    case WXK_PAGEUP:
        SetScroll(m_scrollY - page);
        return;
    case WXK_PAGEDOWN:
        SetScroll(m_scrollY + page);
        return;
    case WXK_HOME:
        SetScroll(0);
        return;
    case WXK_END:
        SetScroll(MaxScroll());
        return;
    default:
        // Other keys go on to other handlers.
        event.Skip();
    }
}

wxMenu* SessionViewer::CreateContextMenu() const
{
    // The presenter decides which items are enabled.
    const TranscriptPresenter::Menu state = m_presenter.GetMenu(HasSelection());
    auto* menu = new wxMenu;
    menu->Append(wxID_SELECTALL, _("Select &All"));
    menu->AppendSeparator();
    menu->Append(wxID_COPY, _("&Copy"));
    menu->Enable(wxID_SELECTALL, state.selectAll);
    menu->Enable(wxID_COPY, state.copy);
    return menu;
}

void SessionViewer::OnContextMenu(wxContextMenuEvent& event)
{
    wxPoint where = event.GetPosition();
    where = where == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(where);
    std::unique_ptr<wxMenu> menu(CreateContextMenu());
    // The menu is owned here and deleted once PopupMenu returns.
    PopupMenu(menu.get(), where);
}
