/*
 * Turns messages, notes and failure reports into TranscriptEntry objects in m_model, and asks the
 * view for a frame only when none is pending, so a burst of entries costs one layout and paint
 * until the view calls FrameShown. The program's own words are kept as lambdas rather than text,
 * so RemakeOwnWords can run them again after a language change. Emoticon pictures are shared
 * through m_pictures, keyed by index, shortcut and font. m_lastDay remembers the last message's
 * day so that a day change can insert a date note.
 */
#include "ui/conversations/TranscriptPresenter.h"

#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/EmoticonLogic.h"
#include "util/SystemHelpers.h"

TranscriptPresenter::TranscriptPresenter(TranscriptView& view, TranscriptLooks looks, size_t limit,
                                         size_t pictureLimit)
    : m_view(view), m_looks(std::move(looks)), m_model(limit, pictureLimit), m_opener(&OpenWebAddress)
{
    // Installs the banner at construction, so the model has one before any entry arrives.
    SetHistoryKept(false);
}

void TranscriptPresenter::SetHistoryKept(bool kept)
{
    m_historyKept = kept;
    TranscriptEntry banner;
    // `kept` is captured by value, so remaking the words after a language change keeps the same
    // history setting.
    banner.AddOwnWords([kept] { return conversation::OlderLinesNote(kept) + "\n"; }, m_looks.note);
    m_model.SetBanner(std::move(banner));
}

void TranscriptPresenter::AddMessage(const wxString& label, const wxString& text, const RunLook& look,
                                     const wxDateTime& when, bool showTimeStamp, bool showNewLine)
{
    // A message with an invalid time neither adds a day note nor moves m_lastDay.
    if (when.IsValid()) {
        const wxDateTime day = when.GetDateOnly();
        // The first dated message only records its day, because m_lastDay is still invalid.
        // Example: with time stamps on, messages at 23:59 and 00:01 the next day put a DayNote
        // before the second. The day is recorded even with time stamps off, so turning them on
        // later compares against the latest message.
        if (showTimeStamp && m_lastDay.IsValid() && day != m_lastDay)
            AddNote([when] { return conversation::DayNote(when); });
        m_lastDay = day;
    }
    TranscriptEntry entry;
    // Captured by value so the header can be rebuilt in a new language long after this call
    // returns.
    entry.AddOwnWords([label, showTimeStamp, showNewLine, when] {
        return conversation::MessageHeader(label, showTimeStamp, showNewLine, when);
    }, m_looks.header);
    const wxString plain = conversation::TranscriptText(text);
    size_t done = 0;
    // `done` marks the end of text already placed. Example: plain "hi :) x" with a match at start
    // 3, length 2 adds "hi ", the picture, sets done to 5, and the final run is " x". A match
    // without a picture is skipped, so its shortcut stays inside the following text run.
    if (m_emoticonsShown) {
        for (const EmoticonMatch& match : FindEmoticons(plain)) {
            const wxString shortcut = plain.substr(match.start, match.length);
            auto picture = Emoticon(match.index, shortcut, look);
            if (!picture)
                continue;
            entry.AddText(plain.substr(done, match.start - done), look);
            entry.AddPicture(std::move(picture), look);
            done = match.start + match.length;
        }
    }
    entry.AddText(plain.substr(done), look);
    Queue(std::move(entry));
}

std::shared_ptr<const TranscriptPicture> TranscriptPresenter::Emoticon(size_t index, const wxString& text,
                                                                     const RunLook& look)
{
    // The picture depends on the font only (its height), not the colour.
    const PictureKey key{index, text, look.face, look.pointSize, look.bold, look.italic, look.underline};
    const auto found = m_pictures.find(key);
    if (found != m_pictures.end())
        return found->second;
    // A null picture is not stored, so the view is asked again the next time.
    auto picture = m_view.MakeEmoticon(index, text, look);
    if (!picture)
        return nullptr;
    // A peer naming ever other fonts starts the sharing again.
    if (m_pictures.size() >= kSharedPictures)
        m_pictures.clear();
    m_pictures.emplace(key, picture);
    return picture;
}

void TranscriptPresenter::AddNote(LocalText words)
{
    TranscriptEntry entry;
    entry.AddOwnWords([words = std::move(words)] { return conversation::TranscriptText(words()) + "\n"; },
                      m_looks.note);
    Queue(std::move(entry));
}

void TranscriptPresenter::AddNote(const wxString& text)
{
    TranscriptEntry entry;
    // A fixed text is added as plain text, so RemakeOwnWords leaves it unchanged.
    entry.AddText(conversation::TranscriptText(text) + "\n", m_looks.note);
    Queue(std::move(entry));
}

void TranscriptPresenter::AddFailure(const wxString& text)
{
    TranscriptEntry entry;
    // The refused text is made plain once, at capture; only the heading is translated again.
    entry.AddOwnWords([refused = conversation::TranscriptText(text)] {
        return "\n" + conversation::SendFailureHeading() + "\n" + refused + "\n";
    }, m_looks.failure);
    Queue(std::move(entry));
}

bool TranscriptPresenter::RemakeOwnWords()
{
    return m_model.RemakeOwnWords();
}

void TranscriptPresenter::AddEntry(TranscriptEntry entry)
{
    Queue(std::move(entry));
}

void TranscriptPresenter::Queue(TranscriptEntry entry)
{
    m_model.Add(std::move(entry));
    // While a frame is pending, new entries just accumulate in the model.
    if (m_framePending)
        return;
    m_framePending = true;
    m_view.RequestFrame();
}

TranscriptPresenter::Menu TranscriptPresenter::GetMenu(bool hasSelection) const
{
    Menu menu;
    menu.copy = hasSelection;
    menu.selectAll = !m_model.Empty();
    return menu;
}

void TranscriptPresenter::OpenAddress(const wxString& address) const
{
    // An empty address, or an opener cleared through SetOpener, does nothing.
    if (m_opener && !address.empty())
        m_opener(address);
}
