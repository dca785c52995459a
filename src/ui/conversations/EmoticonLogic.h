#pragma once
// The emoticons a transcript draws as small pictures: the table of their
// text shortcuts (":)", "(Y)" ...) and the parser that finds them in a
// line. Letters in a shortcut match in either case (":p", "(y)"). A
// shortcut is left as text inside a web address and where it would cut a
// word: one that starts with a letter, a digit or "(" needs no letter or
// digit before it, and one that ends with a letter, a digit or ")" none
// after it (":Pattern" and "f(x)" stay text; "hi :P", "ok:)" and Chinese
// on either side do not stop one).
//
// Thread: any (pure).
#include <cstddef>
#include <vector>

#include <wx/string.h>

struct Emoticon
{
    // The picture's name (resources/EmoticonPictures).
    const char* name;
    // What the chooser shows for it (translated when shown).
    const char* description;
    // The shortcuts, the one the chooser inserts first.
    std::vector<const char*> shortcuts;
};

// Every emoticon, in the chooser's order.
const std::vector<Emoticon>& Emoticons();

// One emoticon in a text: characters [start, start + length) stand for
// Emoticons()[index].
struct EmoticonMatch
{
    size_t start = 0;
    size_t length = 0;
    size_t index = 0;

    bool operator==(const EmoticonMatch& other) const
    {
        return start == other.start && length == other.length && index == other.index;
    }
};

// The emoticons of a text, left to right, none overlapping (at each place
// the longest shortcut wins).
std::vector<EmoticonMatch> FindEmoticons(const wxString& text);

// What the chooser writes for Emoticons()[index] after the character
// `before` (0: nothing before): its first shortcut, after a space where
// the character would join it to a word.
wxString ShortcutToInsert(size_t index, wxUniChar before);
