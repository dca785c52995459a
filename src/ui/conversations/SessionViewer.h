#pragma once
// The transcript of a conversation: a window of our own that shows the
// entries of its TranscriptPresenter as a virtual list of wrapped lines.
// Each entry is laid out once when it arrives (new entries in slices of a
// few milliseconds per frame, the window handling input and painting
// between them) and again only when the width changes: then the entries in
// view at once, the others a few milliseconds' worth at a time from the
// newest back (until then they keep the height of their old layout, and
// the entry at the top of the view stays where it is). Painting and hit
// tests touch only the entries in view, so the cost of an entry does not
// grow with the length of the conversation. It follows new entries while
// scrolled to the end and keeps its place when scrolled up. The mouse
// selects (drag; Ctrl+A all), Ctrl+C and the context menu copy, and a
// click on a web address opens it. Fonts come from a small cache.
//
// Thread: GUI.
#include "ui/conversations/TranscriptPresenter.h"

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class wxDC;
class wxMenu;

// A picture inside a transcript line (an emoticon): a bitmap and the text
// copying gives for it.
class BitmapPicture : public TranscriptPicture
{
public:
    BitmapPicture(const wxBitmap& bitmap, const wxString& text);
    int GetWidth() const override;
    int GetHeight() const override;
    void Draw(wxDC& dc, int x, int y) const override;
    wxString GetText() const override { return m_text; }

private:
    wxBitmap m_bitmap;
    wxString m_text;
};

// The fonts a transcript draws with, made once per look and kept in a
// bounded cache (least recently used out), with their line metrics and the
// measures of short texts (spaces between emoticons) in each.
class TranscriptFonts
{
public:
    static constexpr size_t kCapacity = 32;
    TranscriptFonts();

    struct Font
    {
        wxFont font;
        int height = 0;
        int ascent = 0;
    };
    // The font of the look; metrics measured with `dc`.
    const Font& Get(const RunLook& look, wxDC& dc);
    // The font of the look if it is kept; null otherwise.
    const Font* Find(const RunLook& look) const;
    // Where each character of `text` ends in the look's font (the toolkit
    // measures a short text once per font).
    std::vector<int> Extents(const RunLook& look, wxDC& dc, const wxString& text);
    size_t Size() const { return m_slots.size(); }

private:
    struct Slot
    {
        RunLook look;
        Font font;
        uint64_t used = 0;
        std::map<wxString, std::vector<int>> shortTexts;
    };
    Slot& SlotOf(const RunLook& look, wxDC& dc);
    std::vector<Slot> m_slots;
    uint64_t m_clock = 0;
};

class SessionViewer : public wxWindow, private TranscriptView
{
public:
    // Keeps the newest `limit` entries.
    SessionViewer(wxWindow* parent, wxWindowID id, const TranscriptLooks& looks,
                  size_t limit = TranscriptModel::kDefaultLimit);
    ~SessionViewer() override;

    TranscriptPresenter& GetPresenter() { return m_presenter; }

    // The whole text (entries joined with "\n"), as copied.
    wxString GetValue() const;
    // The look of the character at a position of GetValue(); null for
    // the note about older lines or past the end.
    const RunLook* GetLookAt(long position) const;

    // Lays out and paints all that waits now (a frame comes anyway).
    void ShowPending();
    // One frame's work: lays out waiting entries for a few milliseconds
    // (and at most kSliceCharacters of their text, at least one entry),
    // then paints; true when more still wait for the next slice (which
    // comes by itself, once the program is idle again).
    bool ShowSlice();
    static constexpr size_t kSliceCharacters = 32768;
    // After a language change: the program's own words in the new
    // language, laid out again as after a width change (the entries in
    // view at once, the others a little at a time). The selection ends.
    void RefreshTexts();
    // Wrapped lines of the entry at a position of GetValue() (0: none).
    size_t GetLineCountAt(long position);
    // Entries out of view still wait to be laid out at a new width.
    bool RelayoutPending() const { return m_relayoutTimer.IsRunning(); }
    // The widest line laid out, in pixels.
    int GetWidestLine() const { return m_widest; }
    // The point (client coordinates) of a character at a position of
    // GetValue(), once laid out; (-1, -1) when not in view.
    wxPoint GetPointOf(long position);

    // Selection, in positions of GetValue().
    void SelectAll();
    void SetSelection(long from, long to);
    bool HasSelection() const;
    wxString GetSelectedText() const;
    // Puts the selection on the clipboard.
    void Copy();
    // The context menu (the caller owns it): Select All, Copy.
    wxMenu* CreateContextMenu() const;

    // Scrolling: to the newest entry, shown whole.
    void ScrollToEnd();
    bool IsAtEnd() const;
    int GetScrollPosition() const { return m_scrollY; }
    void ScrollToPixel(int y);

private:
    // An entry (by its number; the note about older lines is number
    // FirstNumber() - 1) and a character in it.
    struct Mark
    {
        int64_t row = 0;
        size_t offset = 0;
        bool operator<(const Mark& other) const
        {
            return row != other.row ? row < other.row : offset < other.offset;
        }
        bool operator==(const Mark& other) const { return row == other.row && offset == other.offset; }
    };
    // A piece of a line drawn in one go.
    struct Piece
    {
        size_t from = 0;
        size_t to = 0;
        const TranscriptRun* run = nullptr;
        bool link = false;
        bool selected = false;
        int x = 0;
        int width = 0;
    };

    // TranscriptView
    void RequestFrame() override;
    std::shared_ptr<const TranscriptPicture> MakeEmoticon(size_t index, const wxString& text,
                                                          const RunLook& look) override;
    // How far a picture run reaches above the line's base: a picture as
    // tall as its font's line stands on the font's descent.
    int PictureAscent(const TranscriptRun& run, wxDC& dc);

    void OnFrame();
    void OnIdle(wxIdleEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    // Rows: the note about older lines (when shown), then the entries.
    int64_t FirstRow() const;
    int64_t EndRow() const;
    TranscriptEntry* RowEntry(int64_t row);
    const TranscriptEntry* RowEntry(int64_t row) const;
    int64_t RowTop(int64_t row) const;
    int64_t ContentHeight() const;
    // The first row whose bottom is below y.
    int64_t RowAtY(int64_t y) const;

    int LayoutWidth() const;
    // Lays out the entries that have none yet (new ones), all of them or
    // (milliseconds >= 0) a slice; true when some still wait.
    bool LayOutPending(int milliseconds = -1, size_t characters = 0);
    // Lays out waiting entries as LayOutPending does, keeps the view's
    // place and repaints; true when some still wait.
    bool ShowWaiting(int milliseconds, size_t characters);
    // After a width change: lays out the entries in view now, keeping the
    // view's place; true when it laid out any.
    bool LayOutView();
    // New entries, and with `all` every entry not laid out at the current
    // width (those in view at once, the others on a timer); the view keeps
    // following the newest or its place.
    void LayOutAgain(bool all);
    // Lays out older entries for a while (newest first); false when none
    // is left at an old width.
    bool LayOutSome(int milliseconds);
    // The entry at a row at the current width (on demand).
    void EnsureLaidOut(int64_t row);
    // Entry tops again from the kept entry `index` on.
    void RestackFrom(size_t index);
    // Where the view is: the row at its top and how far into it.
    struct Anchor
    {
        int64_t row = 0;
        int64_t offset = 0;
    };
    Anchor TakeAnchor() const;
    void RestoreAnchor(const Anchor& anchor);
    void LayOut(TranscriptEntry& entry, wxDC& dc, int width);
    void UpdateScrollbar();
    int MaxScroll() const;
    void SetScroll(int64_t y);
    // Where the view starts among all entries ever laid out, kept across
    // frames (entries leaving the front move the others up).
    void RememberView();
    int64_t BannerHeight() const;
    // Where the first kept entry starts among all entries ever laid out.
    int64_t FrontTop() const;

    // The pieces of one line of an entry, left to right.
    std::vector<Piece> Pieces(int64_t row, const TranscriptEntry& entry, const wxString& text,
                              const TranscriptLine& line, wxDC& dc);
    void DrawLine(wxDC& dc, int64_t row, const TranscriptEntry& entry, const wxString& text,
                  const TranscriptLine& line, int y);
    std::optional<Mark> HitTest(const wxPoint& point);
    // The web address at a point, if any.
    wxString AddressAt(const wxPoint& point);
    std::optional<Mark> MarkOf(long position) const;
    // Selection bounds, ordered; nothing when empty.
    std::optional<std::pair<Mark, Mark>> Selection() const;
    void SelectionChanged();

    TranscriptPresenter m_presenter;
    TranscriptFonts m_fonts;
    wxTimer m_frameTimer;
    // Lays out the rest after a width change.
    wxTimer m_relayoutTimer;
    // The next row (going back) that may still have an old layout.
    int64_t m_relayoutRow = 0;
    // Waiting entries are laid out a slice per idle time.
    bool m_slicing = false;
    std::chrono::steady_clock::time_point m_lastShown;
    int m_layoutWidth = -1;
    int m_widest = 0;
    int64_t m_scrollY = 0;
    bool m_follow = true;
    int64_t m_viewTop = 0;
    Mark m_anchor;
    Mark m_caret;
    bool m_selecting = false;
    bool m_dragged = false;
    wxString m_pressedAddress;
};
