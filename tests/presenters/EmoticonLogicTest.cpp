// The emoticon parser: every shortcut of the table, letters in either
// case, neighbours that cut a word, web addresses, Chinese around them,
// and lines as either side writes them.
#include "ui/conversations/EmoticonLogic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The text with each emoticon found as "[name]".
std::string Marked(const wxString& text)
{
    wxString out;
    size_t done = 0;
    // Each match is cut out in turn: the text from the end of the previous match up to this
    // match's start is copied, then "[name]" is added, and done moves past the match. For example,
    // "ok:)" with one match at start 2 and length 2 copies "ok", adds "[smile]" and sets done to
    // 4. Because start - done is unsigned, the matches must come in order of start and must not
    // overlap.
    for (const EmoticonMatch& match : FindEmoticons(text)) {
        out << text.substr(done, match.start - done) << "[" << Emoticons()[match.index].name << "]";
        done = match.start + match.length;
    }
    // This is the tail after the last match, or the whole text when nothing matched.
    out << text.substr(done);
    // The result is converted to UTF-8 so that it compares directly with the UTF-8 literals in the
    // cases.
    return out.utf8_string();
}

} // namespace

TEST(EmoticonLogic, EveryShortcutAloneIsItsEmoticon)
{
    std::set<std::string> names;
    // The position i in the table is what match.index must equal. The names set makes each name
    // appear only once.
    for (size_t i = 0; i < Emoticons().size(); ++i) {
        const Emoticon& emoticon = Emoticons()[i];
        EXPECT_TRUE(names.insert(emoticon.name).second) << emoticon.name;
        EXPECT_FALSE(emoticon.shortcuts.empty()) << emoticon.name;
        for (const char* shortcut : emoticon.shortcuts) {
            // Each shortcut is tried as written and lowercased, so "(Y)" is also tried as "(y)".
            // The match length follows whichever form was typed.
            for (const wxString& typed : {wxString(shortcut), wxString(shortcut).Lower()}) {
                // The blanks on both sides put the start at 2 and give the shortcut neighbours
                // that never cut it.
                const auto found = FindEmoticons("a " + typed + " b");
                ASSERT_EQ(found.size(), 1u) << typed;
                EXPECT_EQ(found[0], (EmoticonMatch{2, typed.length(), i})) << typed;
            }
        }
    }
    // The shortcuts people type, at least.
    for (const char* shortcut : {":)", ":-)", ":(", ";)", ":D", ":P", ":O", ":@", ":$", ":S", ":|", ":'(", "(H)",
                                 "(A)", "(Y)", "(N)", "(L)", "<3", "(K)", "(F)", "(*)", "(8)", "(^)", "(B)", "(D)",
                                 "(C)", "(Z)", "(X)", "(I)", "(E)", "(M)", "(G)"})
        EXPECT_EQ(FindEmoticons(shortcut).size(), 1u) << shortcut;
}

TEST(EmoticonLogic, NeighboursLinksAndChinese)
{
    struct Case
    {
        const char* text; // UTF-8
        const char* marked;
    };
    // Letters or digits right after a shortcut, or a letter right before one, cut it (":Pattern",
    // "<30", "f(x)"). Punctuation does not cut it ("hi :p!", ":-))"). Of the non-ASCII characters
    // right before a shortcut, some cut it and some do not.
    const Case cases[] = {
        // Neighbours.
        {":)", "[smile]"},
        {":):(", "[smile][sad]"},
        {"ok:)", "ok[smile]"},
        {"hi :P", "hi [tongue]"},
        {"hi :p!", "hi [tongue]!"},
        {":Pattern", ":Pattern"},
        {"Note:Done", "Note:Done"},
        {":D:D", "[grin][grin]"},
        {":-)) twice", "[smile]) twice"},
        {"f(x) = (x)", "f(x) = [girl]"},
        {"max(a)", "max(a)"},
        {"(Y)es", "(Y)es"},
        {"i <3 u", "i [heart] u"},
        {"<30 km", "<30 km"},
        {"(L)(L)", "[heart][heart]"},
        {"(*)", "[star]"},
        {"10:30 :'(", "10:30 [crying]"},
        {":", ":"},
        {"(", "("},
        {"", ""},
        {"\xc3\xa9(y)", "\xc3\xa9(y)"},
        // Web addresses keep their text.
        {"http://x/:P", "http://x/:P"},
        {"see http://x/(y) :)", "see http://x/(y) [smile]"},
        {"www.example.com/:D", "www.example.com/:D"},
        {"www.example.com:)", "www.example.com[smile]"},
        {"(http://a.b/c)", "(http://a.b/c)"},
        // Chinese around them.
        {"\xe4\xbd\xa0\xe5\xa5\xbd:)", "\xe4\xbd\xa0\xe5\xa5\xbd[smile]"},
        {"\xe5\xa5\xbd(Y)\xe5\xa5\xbd", "\xe5\xa5\xbd[thumbs_up]\xe5\xa5\xbd"},
        {"\xe8\xb0\xa2\xe8\xb0\xa2(f)\xef\xbc\x8c:D\xe3\x80\x82", "\xe8\xb0\xa2\xe8\xb0\xa2[flower]\xef\xbc\x8c[grin]\xe3\x80\x82"},
        {"\xf0\x9f\x98\x80:)", "\xf0\x9f\x98\x80[smile]"},
    };
    // The text is decoded from UTF-8 first, so match offsets count wxString characters rather than
    // bytes.
    for (const Case& c : cases)
        EXPECT_EQ(Marked(wxString::FromUTF8(c.text)), c.marked) << c.text;
}
