#pragma once
// The text form of the two contact-list cache files ("contacts.sync" and
// "contacts.local"): the toolkit's settings-file syntax - "[section]" lines
// and "key=value" lines in UTF-8 - written in one pass and read back without
// the toolkit's path rules, so "/" or ".." inside an address or a group
// name is plain text and every name reads back exactly.
//
// Names (keys and section names) are escaped as the toolkit escapes them:
// a backslash before every character other than ASCII letters, digits and
// "@_-!.*%()"; only line breaks differ, written "\n" and "\r" so a name
// stays on its line. Values take the toolkit's value escapes ("\n", "\r",
// "\t", "\\", and quotes around a value that begins with a blank or a
// quote). A file of ordinary names (e-mail addresses; group names of
// letters, digits and blanks) is therefore byte for byte what the toolkit's
// settings-file class writes, and that class reads it the same way.
//
// Thread: any; the functions share no state.
#include <string>
#include <vector>

#include <wx/string.h>

struct CacheEntry
{
    wxString key;
    wxString value;
};

struct CacheSection
{
    wxString name;
    std::vector<CacheEntry> entries;

    // The value of the last entry named `key`; null when there is none.
    const wxString* Find(const wxString& key) const;
};

struct CacheFileContents
{
    std::vector<CacheEntry> topLevel; // entries before the first section
    std::vector<CacheSection> sections; // in file order
};

// Reads `path`. A missing, unreadable or oversized file reads as empty
// (false); malformed lines are skipped.
bool ReadCacheFile(const wxString& path, CacheFileContents& contents);
// Parses the file's text (tests, and ReadCacheFile).
CacheFileContents ParseCacheText(const std::string& text);

// Builds a file in memory, in order, and puts it in place at once.
class CacheFileWriter
{
public:
    void AddEntry(const wxString& key, const wxString& value);
    void AddEntry(const wxString& key, long value);
    void BeginSection(const wxString& name);
    const std::string& GetText() const { return m_text; }

    // Writes the text to a new private (0600) file beside `path` and
    // renames it over `path`, so readers see the old file or the new one,
    // never a part. False (and `path` untouched) when any step fails.
    bool Commit(const wxString& path) const;

private:
    void AppendName(const wxString& name);
    void AppendValue(const wxString& value);

    std::string m_text;
};
