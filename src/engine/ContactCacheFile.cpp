/*
 * Reads and writes the contact cache files as plain bytes. ReadCacheFile loads a size-bounded
 * regular file, and ParseCacheText splits it into lines for ParseLine. ParseLine opens a section
 * on a bracket line, or appends a key/value entry to the latest section, or to the top level
 * before any section. CacheFileWriter builds the whole text in memory through BeginSection and
 * AddEntry, escaping names and values so the parser's unescaping returns them unchanged. Commit
 * then puts the text on disk with one rename. The writer's text only grows, so sections and
 * entries come out in call order.
 */
#include "engine/ContactCacheFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Cache files are the user's own; a damaged or foreign file of this size
// is not read at all (a 5,000-contact list takes about half a megabyte).
constexpr off_t kMaxCacheFileBytes = 64 * 1024 * 1024;

// These are the bytes written bare in a name; every other byte gets a backslash. The c != 0 test
// is needed because strchr also finds the string's terminating null, so without it a zero byte
// would count as plain.
bool IsPlainNameByte(unsigned char c)
{
    if (c >= 0x80) // part of a non-ASCII character: kept as it is
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("@_-!.*%()", c) != nullptr && c != 0;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Undoes the name escapes: "\n" and "\r" are line breaks, a backslash
// before anything else stands for that character.
wxString UnescapeName(const char* begin, const char* end)
{
    std::string out;
    out.reserve(end - begin);
    for (const char* p = begin; p < end; ++p) {
        if (*p != '\\') {
            out += *p;
            continue;
        }
        // A backslash at the very end has nothing to escape and is dropped.
        if (++p == end)
            break;
        out += *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
    }
    return wxString::FromUTF8(out.data(), out.size());
}

// Undoes the value escapes, as the toolkit reads them.
wxString UnescapeValue(const char* begin, const char* end)
{
    std::string out;
    out.reserve(end - begin);
    const char* p = begin;
    // In a quoted value every unescaped quote is left out, not only the outer pair: the text
    // "a\"b" (with its quotes) reads as a"b.
    const bool quoted = p < end && *p == '"';
    if (quoted)
        ++p;
    for (; p < end; ++p) {
        if (*p == '\\') {
            if (++p == end)
                break;
            switch (*p) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            default: break; // unknown escapes stand for nothing
            }
        } else if (!(quoted && *p == '"')) {
            out += *p;
        }
    }
    return wxString::FromUTF8(out.data(), out.size());
}

// Where an unescaped `stop` character is, or `end`.
const char* FindUnescaped(const char* p, const char* end, char stop)
{
    // A backslash skips the byte after it, so in "a\]b]" the search stops at the second bracket. A
    // backslash that is the last byte is passed over as an ordinary byte.
    for (; p < end && *p != stop; ++p) {
        if (*p == '\\' && p + 1 < end)
            ++p;
    }
    return p;
}

void ParseLine(const char* p, const char* end, CacheFileContents& contents)
{
    // Leading blanks are skipped; empty lines and lines starting with ';' or '#' are comments.
    while (p < end && IsBlank(*p))
        ++p;
    if (p == end || *p == ';' || *p == '#')
        return;
    if (*p == '[') {
        const char* close = FindUnescaped(p + 1, end, ']');
        // A bracket line without a closing bracket is dropped, so the entries after it stay in the
        // previous section.
        if (close == end)
            return;
        contents.sections.push_back(CacheSection{UnescapeName(p + 1, close), {}});
        return;
    }
    // A line without an unescaped '=' is not an entry and is dropped.
    const char* equals = FindUnescaped(p, end, '=');
    if (equals == end)
        return;
    // Blanks before '=' are layout unless escaped.
    const char* keyEnd = equals;
    while (keyEnd > p && IsBlank(keyEnd[-1]) && !(keyEnd - 1 > p && keyEnd[-2] == '\\'))
        --keyEnd;
    const char* value = equals + 1;
    // Blanks after '=' are skipped, while trailing blanks stay part of the value.
    while (value < end && IsBlank(*value))
        ++value;
    CacheEntry entry{UnescapeName(p, keyEnd), UnescapeValue(value, end)};
    auto& entries = contents.sections.empty() ? contents.topLevel : contents.sections.back().entries;
    entries.push_back(std::move(entry));
}

} // namespace

const wxString* CacheSection::Find(const wxString& key) const
{
    // Searching from the back makes a key repeated in one section resolve to its last entry.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->key == key)
            return &it->value;
    }
    return nullptr;
}

CacheFileContents ParseCacheText(const std::string& text)
{
    CacheFileContents contents;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        // Lines end at '\n', and a '\r' before it is trimmed, so LF and CRLF files parse alike. A
        // last line without a newline is still parsed.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (!lineEnd)
            lineEnd = end;
        const char* trimmed = lineEnd;
        if (trimmed > p && trimmed[-1] == '\r')
            --trimmed;
        ParseLine(p, trimmed, contents);
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return contents;
}

bool ReadCacheFile(const wxString& path, CacheFileContents& contents)
{
    // The contents are cleared first, so a caller sees an empty list whenever false comes back.
    contents = CacheFileContents();
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    std::string text;
    // Only a regular file of at most kMaxCacheFileBytes is read; a directory, device or pipe fails
    // here.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxCacheFileBytes;
    if (ok) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = ::read(fd, &text[done], text.size() - done);
            // A read error or an early end of file stops the loop, and the text is cut to what
            // arrived, so only the bytes actually read are parsed.
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        text.resize(done);
    }
    ::close(fd);
    if (!ok)
        return false;
    contents = ParseCacheText(text);
    return true;
}

void CacheFileWriter::AppendName(const wxString& name)
{
    const wxScopedCharBuffer utf8 = name.utf8_str();
    const char* bytes = utf8.data();
    for (size_t i = 0; i < utf8.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (IsPlainNameByte(c)) {
            m_text += static_cast<char>(c);
        } else if (c == '\n') {
            m_text += "\\n";
        } else if (c == '\r') {
            m_text += "\\r";
        } else {
            m_text += '\\';
            m_text += static_cast<char>(c);
        }
    }
}

void CacheFileWriter::AppendValue(const wxString& value)
{
    const wxScopedCharBuffer utf8 = value.utf8_str();
    const char* bytes = utf8.data();
    const size_t length = utf8.length();
    // Leading blanks (and a leading quote) survive only inside quotes.
    const unsigned char first = length > 0 ? static_cast<unsigned char>(bytes[0]) : 0;
    // Quoting applies when the first byte is a blank, a control byte from tab to carriage return,
    // or a quote. For example, " x" is written as "\" x\"", since the reader would otherwise drop
    // the blank after '='.
    const bool quote = length > 0 && (first == ' ' || (first >= '\t' && first <= '\r') || first == '"');
    if (quote)
        m_text += '"';
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        switch (c) {
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        case '\\': m_text += "\\\\"; break;
        case '"':
            // Inside quotes a quote is escaped so the reader keeps it. In an unquoted value it
            // goes out bare, and the reader keeps it too, because it drops quotes only in quoted
            // values.
            m_text += quote ? "\\\"" : "\"";
            break;
        default: m_text += c; break;
        }
    }
    if (quote)
        m_text += '"';
}

void CacheFileWriter::AddEntry(const wxString& key, const wxString& value)
{
    AppendName(key);
    m_text += '=';
    AppendValue(value);
    m_text += '\n';
}

void CacheFileWriter::AddEntry(const wxString& key, long value)
{
    AppendName(key);
    m_text += '=';
    // Digits and a minus sign need no escapes.
    m_text += std::to_string(value);
    m_text += '\n';
}

void CacheFileWriter::BeginSection(const wxString& name)
{
    m_text += '[';
    AppendName(name);
    m_text += "]\n";
}

bool CacheFileWriter::Commit(const wxString& path) const
{
    const std::string target(path.fn_str());
    // mkostemp replaces the six X's with a unique suffix. The temporary thus sits in the target's
    // folder, and the rename stays on one file system.
    std::string temporary = target + ".XXXXXX";
    // mkstemp creates the file exclusively with mode 0600.
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    // Partial writes continue from where they stopped; a write of zero bytes or an error ends the
    // loop with failure.
    while (ok && done < m_text.size()) {
        const ssize_t wrote = ::write(fd, m_text.data() + done, m_text.size() - done);
        ok = wrote > 0;
        if (ok)
            done += static_cast<size_t>(wrote);
    }
    // The data is flushed before the rename, so the name never points at a file whose contents are
    // not yet on disk.
    ok = ok && fchmod(fd, 0600) == 0 && fdatasync(fd) == 0;
    // close is evaluated first, so the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    // On any failure the temporary is removed and the target keeps its old contents.
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}
