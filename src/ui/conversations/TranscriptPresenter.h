#pragma once
// The presenter of a conversation's transcript: it turns what the tab
// shows (messages, notes, failure entries) into entries of the
// TranscriptModel, with the short time stamps and a note with the full
// date when the day changes, and decides when the view works: entries
// that arrive while the view is busy are only queued, and the view is
// asked once for a frame, in which it lays out and paints all of them at
// once. It also decides the context menu and what a click on a web
// address does. The view (SessionViewer) lays out, paints, scrolls and
// selects.
//
// Thread: GUI.
#include "ui/conversations/TranscriptLogic.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

// What the presenter asks of the transcript's window.
class TranscriptView
{
public:
    virtual ~TranscriptView() = default;
    // New entries wait: on the next frame, lay them out and paint them
    // (then call FrameShown). Asked once per frame at most.
    virtual void RequestFrame() = 0;
    // The picture of Emoticons()[index] for a line in `look` (sized to
    // the line), copied as `text`; null: the text stays.
    virtual std::shared_ptr<const TranscriptPicture> MakeEmoticon(size_t index, const wxString& text,
                                                                  const RunLook& look) = 0;
};

// The looks of a transcript's entries.
struct TranscriptLooks
{
    RunLook header;  // grey: time stamp and "X says:"
    RunLook note;    // black
    RunLook failure; // red, bold
};

class TranscriptPresenter
{
public:
    using Opener = std::function<void(const wxString& address)>;

    TranscriptPresenter(TranscriptView& view, TranscriptLooks looks,
                        size_t limit = TranscriptModel::kDefaultLimit,
                        size_t pictureLimit = TranscriptModel::kDefaultPictureLimit);

    // A message entry: header (["[HH:MM]"] " " label " says: " ["\n"] " ")
    // in the header look, then the text (made plain) in the sender's look,
    // its emoticons as pictures unless they are shown as text (the view
    // makes each emoticon's picture once per shortcut as typed and font;
    // every run showing it shares that one).
    // With time stamps on, a day other than the last message's comes first
    // as a note with the full date.
    void AddMessage(const wxString& label, const wxString& text, const RunLook& look, const wxDateTime& when,
                    bool showTimeStamp, bool showNewLine);
    // A note (plain text) followed by an empty line: words of the
    // program's own, made again after a language change, or a fixed text.
    void AddNote(LocalText words);
    void AddNote(const wxString& text);
    // The fixed heading and the refused text, in red, between empty lines.
    void AddFailure(const wxString& text);
    // Any entry, as built by the caller (pictures inside lines).
    void AddEntry(TranscriptEntry entry);

    // Where the lines that leave the transcript are: the history log when
    // it is kept.
    void SetHistoryKept(bool kept);
    // Emoticons in messages as pictures (the default) or as text; entries
    // already shown stay as they are.
    void SetEmoticonsShown(bool shown) { m_emoticonsShown = shown; }

    // After a language change: the program's own words of every entry
    // (notes, "X says:", the failure heading, the note about older lines)
    // in the new language. True when any text changed: the view then lays
    // the changed entries out again.
    bool RemakeOwnWords();

    TranscriptModel& GetModel() { return m_model; }
    const TranscriptModel& GetModel() const { return m_model; }

    // Frames: whether the view was asked for one and has not shown it yet.
    bool FramePending() const { return m_framePending; }
    // The view laid out and painted every entry so far.
    void FrameShown() { m_framePending = false; }

    // The context menu: Copy needs a selection, Select All something to
    // select.
    struct Menu
    {
        bool copy = false;
        bool selectAll = false;
    };
    Menu GetMenu(bool hasSelection) const;

    // A click on a web address opens it (through the program's opener; a
    // test puts its own).
    void OpenAddress(const wxString& address) const;
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

    // At most this many emoticon pictures are kept for sharing.
    static constexpr size_t kSharedPictures = 256;

private:
    void Queue(TranscriptEntry entry);
    // The picture of an emoticon as typed in a look, made once.
    std::shared_ptr<const TranscriptPicture> Emoticon(size_t index, const wxString& text, const RunLook& look);

    using PictureKey = std::tuple<size_t, wxString, std::string, int, bool, bool, bool>;

    TranscriptView& m_view;
    TranscriptLooks m_looks;
    TranscriptModel m_model;
    Opener m_opener;
    bool m_framePending = false;
    bool m_historyKept = false;
    bool m_emoticonsShown = true;
    std::map<PictureKey, std::shared_ptr<const TranscriptPicture>> m_pictures;
    // The day of the last message (invalid: none yet).
    wxDateTime m_lastDay;
};
