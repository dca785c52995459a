#pragma once
// What a conversation's transcript holds, apart from any window: entries,
// each a list of runs (text in one look, or a small picture) over the
// entry's text, kept newest-last up to a limit of entries and one of
// pictures (a picture costs what a short line does). Entries past either
// limit leave from the front, and from then on one banner (a note saying where
// the older lines are) stands before the first entry. Each entry also
// keeps the layout the view last made of it (its wrapped lines at one
// width), so an entry is laid out when it arrives and again only when the
// width changes; the model only stores it.
//
// Thread: GUI.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

class wxDC;

// How a run of text looks: face (empty: the default face), size and
// effects, colour.
struct RunLook
{
    std::string face; // UTF-8
    int pointSize = 0; // 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool SameFont(const RunLook& other) const
    {
        return face == other.face && pointSize == other.pointSize && bold == other.bold && italic == other.italic
               && underline == other.underline;
    }
};

// A small picture drawn inside a line (an emoticon); copying the text
// gives its text in its place. The views give the pictures (BitmapPicture).
class TranscriptPicture
{
public:
    virtual ~TranscriptPicture() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Draws it with its top left corner at (x, y).
    virtual void Draw(wxDC& dc, int x, int y) const = 0;
    // What copying gives in its place.
    virtual wxString GetText() const = 0;
};

// Words of the program's own (a note, a message's "X says:" heading): the
// function makes them in the interface language of the moment, so they
// can be made again after the language changed.
using LocalText = std::function<wxString()>;

// One run of an entry: `length` characters (code points) of the entry's
// text from `start`, all in one look. A picture run covers one
// placeholder character.
struct TranscriptRun
{
    uint32_t start = 0;
    uint32_t length = 0;
    RunLook look;
    std::shared_ptr<const TranscriptPicture> picture;
};

// One wrapped line of an entry as the view laid it out: characters
// [start, end) of the entry's text.
struct TranscriptLine
{
    uint32_t start = 0;
    uint32_t end = 0;
    uint16_t height = 0;
    uint16_t ascent = 0;
};

// A message, a note or a failure entry.
class TranscriptEntry
{
public:
    // Appends text in a look; "\n" starts a new line of the entry.
    void AddText(const wxString& text, const RunLook& look);
    // Appends a picture inside the line.
    void AddPicture(std::shared_ptr<const TranscriptPicture> picture, const RunLook& look);
    // Appends the program's own words in a look; they can be made again
    // (only at the start of an entry: the first thing added).
    void AddOwnWords(LocalText words, const RunLook& look);
    // Makes the own words again; when they differ, the entry's text
    // changes and its layout becomes stale (kept only for its height until
    // the view lays it out again). True when the text changed.
    bool RemakeOwnWords();

    // The entry's text (a picture as its placeholder character).
    wxString GetText() const { return wxString::FromUTF8(m_text); }
    // As copied: pictures as their text.
    wxString GetCopyText(size_t from, size_t to) const;
    size_t GetLength() const { return m_length; }
    const std::vector<TranscriptRun>& GetRuns() const { return m_runs; }
    size_t GetPictureCount() const { return m_pictures; }
    // The run holding the character.
    const TranscriptRun* RunAt(size_t character) const;

    // The view's layout: the width it was made for (-1: none yet), the
    // lines, the height and where the entry starts, in pixels from the
    // first entry ever added.
    int layoutWidth = -1;
    int height = 0;
    int64_t top = 0;
    std::vector<TranscriptLine> lines;

    // Stands for a picture in the text.
    static constexpr wxUniChar::value_type kPictureCharacter = 0xFFFC;

    // Stands for a layout made for other text: laid out again before use.
    static constexpr int kStaleLayout = 0;

private:
    std::string m_text;
    uint32_t m_length = 0;
    std::vector<TranscriptRun> m_runs;
    size_t m_pictures = 0;
    LocalText m_ownWords;
    // How many characters at the start the own words are.
    uint32_t m_ownLength = 0;
};

class TranscriptModel
{
public:
    // At most this many entries stay, fewer when they hold more pictures
    // than the picture limit (the newest entry always stays).
    static constexpr size_t kDefaultLimit = 5000;
    static constexpr size_t kDefaultPictureLimit = 20000;

    explicit TranscriptModel(size_t limit = kDefaultLimit, size_t pictureLimit = kDefaultPictureLimit);

    // Adds at the end; past either limit the oldest entries leave (and the
    // banner appears). Returns how many left.
    size_t Add(TranscriptEntry entry);
    // The note standing before the entries once older ones have left.
    void SetBanner(TranscriptEntry banner) { m_banner = std::move(banner); }
    // Null until an entry has left.
    TranscriptEntry* GetBanner() { return m_dropped > 0 ? &m_banner : nullptr; }
    const TranscriptEntry* GetBanner() const { return m_dropped > 0 ? &m_banner : nullptr; }

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    TranscriptEntry& At(size_t index) { return m_entries[index]; }
    const TranscriptEntry& At(size_t index) const { return m_entries[index]; }
    // Every entry ever added has a number; the first kept one's:
    uint64_t FirstNumber() const { return m_dropped; }
    size_t GetLimit() const { return m_limit; }
    // The pictures of the entries kept.
    size_t PictureCount() const { return m_pictures; }
    // Entries that have left.
    uint64_t DroppedCount() const { return m_dropped; }

    // Entries from this index on have no layout at the current width.
    size_t FirstUnlaid() const { return m_laidOut; }
    // The view laid out every entry before `index`.
    void SetLaidOut(size_t index) { m_laidOut = index; }

    // Every entry's own words (and the banner's) made again; true when
    // any text changed.
    bool RemakeOwnWords();

    // The whole text: the banner, then every entry, joined with "\n".
    wxString GetText() const;
    // The entry and the character in it at a position of GetText()
    // (banner excluded: -1 for it); nothing past the end.
    std::optional<std::pair<size_t, size_t>> Locate(size_t position) const;

private:
    size_t m_limit;
    size_t m_pictureLimit;
    size_t m_pictures = 0;
    std::deque<TranscriptEntry> m_entries;
    TranscriptEntry m_banner;
    uint64_t m_dropped = 0;
    size_t m_laidOut = 0;
};

// Web addresses in a text ("http://", "https://", "www." at the start of a
// word, up to white space or a character that cannot be in one, without
// closing punctuation): [start, end) of each.
std::vector<std::pair<size_t, size_t>> FindWebAddresses(const wxString& text);

