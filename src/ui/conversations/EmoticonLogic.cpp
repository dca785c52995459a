/*
 * Holds the emoticon table and derives from it a lowered, longest-first shortcut list that is
 * built once, on first use. FindEmoticons scans a text left to right and jumps over the web
 * address ranges from FindWebAddresses. At each position it takes the first shortcut from that
 * list that matches case-insensitively and passes the word-boundary checks. ShortcutToInsert
 * applies the same start-boundary rule the other way round, adding a space when the character
 * before would otherwise block the match.
 */
#include "ui/conversations/EmoticonLogic.h"

#include "ui/conversations/TranscriptLogic.h"

#include <wx/intl.h>

#include <algorithm>

const std::vector<Emoticon>& Emoticons()
{
    // Built on the first call. An entry's position here is the index used by EmoticonMatch, the
    // chooser and ShortcutToInsert, so reordering entries changes what those indices mean.
    static const std::vector<Emoticon> table = {
        {"smile", wxTRANSLATE("Smile"), {":)", ":-)"}},
        {"sad", wxTRANSLATE("Sad"), {":(", ":-("}},
        {"wink", wxTRANSLATE("Wink"), {";)", ";-)"}},
        {"grin", wxTRANSLATE("Big smile"), {":D", ":-D"}},
        {"tongue", wxTRANSLATE("Tongue out"), {":P", ":-P"}},
        {"surprised", wxTRANSLATE("Surprised"), {":O", ":-O"}},
        {"angry", wxTRANSLATE("Angry"), {":@", ":-@"}},
        {"embarrassed", wxTRANSLATE("Embarrassed"), {":$", ":-$"}},
        {"confused", wxTRANSLATE("Confused"), {":S", ":-S"}},
        {"disappointed", wxTRANSLATE("Disappointed"), {":|", ":-|"}},
        {"crying", wxTRANSLATE("Crying"), {":'("}},
        {"hot", wxTRANSLATE("Hot"), {"(H)"}},
        {"angel", wxTRANSLATE("Angel"), {"(A)"}},
        {"thumbs_up", wxTRANSLATE("Thumbs up"), {"(Y)"}},
        {"thumbs_down", wxTRANSLATE("Thumbs down"), {"(N)"}},
        {"heart", wxTRANSLATE("Heart"), {"(L)", "<3"}},
        {"kiss", wxTRANSLATE("Kiss"), {"(K)"}},
        {"flower", wxTRANSLATE("Flower"), {"(F)"}},
        {"star", wxTRANSLATE("Star"), {"(*)"}},
        {"note", wxTRANSLATE("Music"), {"(8)"}},
        {"cake", wxTRANSLATE("Birthday cake"), {"(^)"}},
        {"beer", wxTRANSLATE("Beer"), {"(B)"}},
        {"cocktail", wxTRANSLATE("Drink"), {"(D)"}},
        {"coffee", wxTRANSLATE("Coffee"), {"(C)"}},
        {"boy", wxTRANSLATE("Boy"), {"(Z)"}},
        {"girl", wxTRANSLATE("Girl"), {"(X)"}},
        {"bulb", wxTRANSLATE("Idea"), {"(I)"}},
        {"email", wxTRANSLATE("Email"), {"(E)"}},
        {"messenger", wxTRANSLATE("Messenger"), {"(M)"}},
        {"gift", wxTRANSLATE("Gift"), {"(G)"}},
    };
    return table;
}

namespace {

// Letters and digits of the scripts that put spaces between words. CJK
// characters are not: a smiley next to them stands apart.
bool IsWordCharacter(wxUniChar::value_type code)
{
    // Only the listed ASCII characters and code-point ranges count as word characters. Anything
    // else is a boundary: space, punctuation, characters outside the ranges, and the 0 that
    // ShortcutToInsert gets when nothing comes before.
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')
           || code == '_' || (code >= 0xC0 && code <= 0x24F && code != 0xD7 && code != 0xF7)
           || (code >= 0x370 && code <= 0x52F);
}

bool IsAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

wxUniChar::value_type Lower(wxUniChar::value_type code)
{
    // Lowers ASCII letters only. That is enough because every shortcut is ASCII and is stored
    // lowered, so "(Y)" in a text matches the stored "(y)".
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

struct Shortcut
{
    wxString text; // lower case
    // Position in Emoticons() of the emoticon this shortcut belongs to.
    size_t index;
    bool wordStart; // needs a word boundary before it
    bool wordEnd;   // and after it
};

// Every shortcut, longest first.
const std::vector<Shortcut>& Shortcuts()
{
    static const std::vector<Shortcut> all = [] {
        std::vector<Shortcut> list;
        const std::vector<Emoticon>& table = Emoticons();
        for (size_t i = 0; i < table.size(); ++i) {
            for (const char* shortcut : table[i].shortcuts) {
                const std::string text(shortcut);
                const char first = text.front();
                const char last = text.back();
                // For example, "(Y)" needs a boundary on both sides, while ":)" and "<3" need one
                // only after them, since ')' and the digit '3' end them.
                list.push_back({wxString(text).Lower(), i, IsAlphanumeric(first) || first == '(',
                                IsAlphanumeric(last) || last == ')'});
            }
        }
        // The sort is stable, so shortcuts of equal length keep table order. Longest first means
        // ":-)" is tried before ":)" at the same position.
        std::stable_sort(list.begin(), list.end(),
                         [](const Shortcut& a, const Shortcut& b) { return a.text.length() > b.text.length(); });
        return list;
    }();
    return all;
}

bool MatchesAt(const wxString& text, size_t at, const wxString& shortcut)
{
    // The bounds check comes first, so a shortcut near the end of the text never reads past it.
    if (at + shortcut.length() > text.length())
        return false;
    for (size_t i = 0; i < shortcut.length(); ++i)
        if (Lower(text[at + i].GetValue()) != shortcut[i].GetValue())
            return false;
    return true;
}

} // namespace

wxString ShortcutToInsert(size_t index, wxUniChar before)
{
    if (index >= Emoticons().size())
        return wxString();
    const wxString shortcut = Emoticons()[index].shortcuts.front();
    const auto first = shortcut[0].GetValue();
    // Same rule as a Shortcut's wordStart. The 0x80 check keeps the cast to char from treating a
    // non-ASCII code point as a letter.
    const bool needsStart = first == '(' || (first < 0x80 && IsAlphanumeric(static_cast<char>(first)));
    // After "ok", "(Y)" becomes " (Y)", while ":)" is written unchanged.
    return needsStart && IsWordCharacter(before.GetValue()) ? " " + shortcut : shortcut;
}

std::vector<EmoticonMatch> FindEmoticons(const wxString& text)
{
    std::vector<EmoticonMatch> found;
    const auto addresses = FindWebAddresses(text);
    auto address = addresses.begin();
    const size_t length = text.length();
    size_t i = 0;
    while (i < length) {
        // Address ranges are treated as [first, second) and walked in step with i; this skips the
        // ranges that end at or before the current position.
        while (address != addresses.end() && address->second <= i)
            ++address;
        if (address != addresses.end() && address->first <= i) {
            // Inside an address, so jump to its end without trying any shortcut.
            i = address->second;
            continue;
        }
        const Shortcut* hit = nullptr;
        for (const Shortcut& shortcut : Shortcuts()) {
            if (!MatchesAt(text, i, shortcut.text))
                continue;
            const size_t end = i + shortcut.text.length();
            // In "f(x)", the shortcut "(x)" at position 1 is rejected here because 'f' comes
            // before it. In ":Pattern", ":p" passes this check but fails the next one on the 'a'
            // after it.
            if (shortcut.wordStart && i > 0 && IsWordCharacter(text[i - 1].GetValue()))
                continue;
            if (shortcut.wordEnd && end < length && IsWordCharacter(text[end].GetValue()))
                continue;
            // Not into a web address that starts inside it.
            if (address != addresses.end() && address->first < end)
                continue;
            hit = &shortcut;
            break;
        }
        if (!hit) {
            ++i;
            continue;
        }
        found.push_back({i, hit->text.length(), hit->index});
        // Scanning resumes after the match, which keeps matches from overlapping.
        i += hit->text.length();
    }
    return found;
}
