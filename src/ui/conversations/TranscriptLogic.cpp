/*
 * Builds transcript entries from text and picture runs, keeps them newest-last in a bounded model,
 * maps text positions to entries and finds web addresses in text. An entry stores its text as
 * UTF-8, while run starts, run lengths and m_length count characters. So each append advances the
 * runs and the length together, and a picture adds one placeholder character. The model drops
 * entries from the front and moves its laid-out mark back by the same count. The own words at an
 * entry's start can be remade, and the runs after them are rebuilt.
 */
#include "ui/conversations/TranscriptLogic.h"

#include <algorithm>

void TranscriptEntry::AddText(const wxString& text, const RunLook& look)
{
    // Empty text adds no run, so every text run covers at least one character.
    if (text.empty())
        return;
    TranscriptRun run;
    run.start = m_length;
    run.length = static_cast<uint32_t>(text.length());
    run.look = look;
    m_runs.push_back(std::move(run));
    m_text += text.utf8_str().data();
    m_length += static_cast<uint32_t>(text.length());
}

void TranscriptEntry::AddPicture(std::shared_ptr<const TranscriptPicture> picture, const RunLook& look)
{
    TranscriptRun run;
    run.start = m_length;
    run.length = 1;
    run.look = look;
    run.picture = std::move(picture);
    m_runs.push_back(std::move(run));
    ++m_pictures;
    m_text += wxString(wxUniChar(kPictureCharacter)).utf8_str().data();
    m_length += 1;
}

void TranscriptEntry::AddOwnWords(LocalText words, const RunLook& look)
{
    const wxString text = words ? words() : wxString();
    AddText(text, look);
    // The words are kept for remaking only when they became the sole run, that is, when the entry
    // was empty before. Empty words, or words added after other runs, stay plain text.
    if (m_runs.size() != 1 || text.empty())
        return;
    m_ownWords = std::move(words);
    m_ownLength = static_cast<uint32_t>(text.length());
}

bool TranscriptEntry::RemakeOwnWords()
{
    if (!m_ownWords)
        return false;
    const wxString words = m_ownWords();
    const wxString text = GetText();
    // Nothing changes when the new words are empty or already equal the first m_ownLength
    // characters.
    if (words.empty() || text.substr(0, m_ownLength) == words)
        return false;
    TranscriptEntry remade;
    remade.AddText(words, m_runs.front().look);
    // The rest as it was: each run's part after the own words.
    for (const TranscriptRun& run : m_runs) {
        const size_t end = run.start + run.length;
        if (end <= m_ownLength)
            continue;
        if (run.picture) {
            remade.AddPicture(run.picture, run.look);
        } else {
            // A run that straddles the end of the old words keeps only its part after them. For
            // example, with old words of length 5, a run at 3 of length 6 gives characters 5 to 8.
            const size_t from = std::max<size_t>(run.start, m_ownLength);
            remade.AddText(text.substr(from, end - from), run.look);
        }
    }
    remade.m_ownWords = std::move(m_ownWords);
    remade.m_ownLength = static_cast<uint32_t>(words.length());
    // The old position and height carry over, so the entries below keep their places until the
    // entry is laid out again.
    remade.top = top;
    remade.height = height;
    if (layoutWidth >= 0) {
        // Until laid out again the entry keeps its height, as one line over
        // the new text (so no line reaches past its end).
        remade.layoutWidth = kStaleLayout;
        TranscriptLine line;
        line.end = remade.m_length;
        line.height = static_cast<uint16_t>(std::clamp(height, 0, 0xFFFF));
        // The ascent is limited to the line height. With no old lines, the whole height counts as
        // ascent.
        line.ascent = lines.empty() ? line.height : std::min(lines.front().ascent, line.height);
        remade.lines.push_back(line);
    }
    *this = std::move(remade);
    return true;
}

const TranscriptRun* TranscriptEntry::RunAt(size_t character) const
{
    // Runs are in order and cover the text without gaps.
    auto after = std::upper_bound(m_runs.begin(), m_runs.end(), character,
                                  [](size_t at, const TranscriptRun& run) { return at < run.start; });
    // upper_bound finds the first run starting after the character, and the run before it is the
    // candidate. The length check gives null past the last run. For example, with runs at 0
    // (length 4) and 4 (length 1), character 4 gives the second run and 5 gives null.
    if (after == m_runs.begin())
        return nullptr;
    const TranscriptRun& run = *(after - 1);
    return character < run.start + run.length ? &run : nullptr;
}

wxString TranscriptEntry::GetCopyText(size_t from, size_t to) const
{
    const wxString text = GetText();
    // The end is limited to the text length. A start at or beyond the end copies nothing.
    to = std::min(to, text.length());
    wxString out;
    for (size_t i = from; i < to; ++i) {
        // The placeholder is replaced by the picture's text only when a picture run holds it.
        // Otherwise the character is copied as it is.
        if (text[i] == wxUniChar(kPictureCharacter)) {
            const TranscriptRun* run = RunAt(i);
            if (run && run->picture) {
                out += run->picture->GetText();
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

TranscriptModel::TranscriptModel(size_t limit, size_t pictureLimit)
    : m_limit(std::max<size_t>(1, limit)), m_pictureLimit(pictureLimit)
{
}

size_t TranscriptModel::Add(TranscriptEntry entry)
{
    m_pictures += entry.GetPictureCount();
    m_entries.push_back(std::move(entry));
    size_t left = 0;
    // The picture limit never removes the last entry, so a single entry holding more pictures than
    // the limit still stays. For example, with a limit of 3 and entries A, B and C, adding D drops
    // A and returns 1.
    while (m_entries.size() > m_limit || (m_pictures > m_pictureLimit && m_entries.size() > 1)) {
        m_pictures -= m_entries.front().GetPictureCount();
        m_entries.pop_front();
        ++m_dropped;
        ++left;
    }
    // The laid-out mark counts from the front, so it moves back by the number dropped and stops at
    // 0.
    m_laidOut = m_laidOut > left ? m_laidOut - left : 0;
    return left;
}

bool TranscriptModel::RemakeOwnWords()
{
    bool changed = m_banner.RemakeOwnWords();
    for (TranscriptEntry& entry : m_entries)
        changed = entry.RemakeOwnWords() || changed;
    return changed;
}

wxString TranscriptModel::GetText() const
{
    wxString text;
    if (const TranscriptEntry* banner = GetBanner())
        text << banner->GetText();
    for (const TranscriptEntry& entry : m_entries) {
        // A "\n" goes before every entry but the first, and before the first too when banner text
        // precedes it.
        if (!text.empty() || &entry != &m_entries.front())
            text << "\n";
        text << entry.GetText();
    }
    return text;
}

std::optional<std::pair<size_t, size_t>> TranscriptModel::Locate(size_t position) const
{
    size_t at = 0;
    if (const TranscriptEntry* banner = GetBanner()) {
        // Positions up to the banner's length, its end included, belong to the banner and give
        // nothing. The entries start one past it.
        if (position <= banner->GetLength())
            return std::nullopt;
        at = banner->GetLength() + 1;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const size_t length = m_entries[i].GetLength();
        // A position equal to an entry's length, where the following "\n" sits, still maps to that
        // entry. For example, with entries of lengths 3 and 2 and no banner, 3 gives (0, 3), 4
        // gives (1, 0), 6 gives (1, 2) and 7 gives nothing.
        if (position >= at && position <= at + length)
            return std::make_pair(i, position - at);
        at += length + 1;
    }
    return std::nullopt;
}

namespace {

bool IsAddressCharacter(wxUniChar c)
{
    const auto code = c.GetValue();
    // Control characters, space and DEL end an address.
    if (code <= ' ' || code == 0x7F)
        return false;
    switch (code) {
    case '<':
    case '>':
    case '"':
    case '{':
    case '}':
    case '|':
    case '\\':
    case '^':
    case '`':
        return false;
    default:
        // Wide spaces and CJK punctuation end an address too.
        return code < 0x3000 || code > 0x303F;
    }
}

bool IsWordCharacter(wxUniChar c)
{
    const auto code = c.GetValue();
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')
           || code == '_' || code == '/' || code == '.' || code == '@' || code == '-';
}

bool StartsWithNoCase(const wxString& text, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.length())
            return false;
        const auto code = text[at + i].GetValue();
        // Only ASCII capitals are folded, which matches the lowercase ASCII prefixes.
        const auto lower = code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
        if (lower != static_cast<wxUniChar::value_type>(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::pair<size_t, size_t>> FindWebAddresses(const wxString& text)
{
    std::vector<std::pair<size_t, size_t>> found;
    const size_t length = text.length();
    size_t i = 0;
    while (i < length) {
        const bool wordStart = i == 0 || !IsWordCharacter(text[i - 1]);
        size_t prefix = 0;
        if (wordStart) {
            if (StartsWithNoCase(text, i, "https://"))
                prefix = 8;
            else if (StartsWithNoCase(text, i, "http://"))
                prefix = 7;
            else if (StartsWithNoCase(text, i, "www."))
                prefix = 4;
        }
        if (prefix == 0) {
            ++i;
            continue;
        }
        size_t end = i + prefix;
        while (end < length && IsAddressCharacter(text[end]))
            ++end;
        // Punctuation that closes a sentence or a bracket is not part of it.
        while (end > i + prefix && wxString(".,;:!?)]'").find(text[end - 1]) != wxString::npos)
            --end;
        if (end > i + prefix)
            found.emplace_back(i, end);
        // Scanning resumes after the address, or after the bare prefix, so found addresses never
        // overlap.
        i = std::max(end, i + 1);
    }
    return found;
}
