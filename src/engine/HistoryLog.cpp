#include "engine/HistoryLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

namespace {

bool IsForbiddenInFileName(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    if (code < 0x20 || code == 0x7f)
        return true;
    // Separators of every platform plus what some file systems refuse.
    switch (code) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

// Lone LF or CR become CR LF so the file keeps one line-end convention.
wxString WithCrLf(const wxString& text)
{
    wxString out;
    out.reserve(text.length() + 8);
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.length() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A label must stay on its line: line breaks and other control characters
// (C0, DEL, C1 and the Unicode line and paragraph separators) become
// blanks, so a name cannot start a line of its own that reads as somebody
// else's message.
wxString SingleLineLabel(const wxString& label)
{
    wxString out;
    out.reserve(label.length());
    for (const wxUniChar c : label) {
        const wxUint32 code = c.GetValue();
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029;
        out += control ? wxUniChar(' ') : c;
    }
    return out;
}

} // namespace

HistoryLog::~HistoryLog()
{
    if (m_file)
        fclose(m_file);
}

wxString HistoryLog::HistoryFileName(const wxString& passport)
{
    if (passport.empty())
        return "Unknown.log";
    if (passport.find_first_not_of('.') == wxString::npos)
        return wxString('_', passport.length()) + ".log";
    wxString name;
    name.reserve(passport.length());
    for (size_t i = 0; i < passport.length(); ++i) {
        const wxUniChar c = passport[i];
        const bool dotRun = c == '.' && ((i > 0 && passport[i - 1] == '.')
                                         || (i + 1 < passport.length() && passport[i + 1] == '.'));
        name += (dotRun || IsForbiddenInFileName(c)) ? wxUniChar('_') : c;
    }
    return name + ".log";
}

bool HistoryLog::Open(const wxString& folder, const wxString& passport)
{
    if (m_file)
        return true;
    if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL))
        return false;
    m_path = folder + "/" + HistoryFileName(passport);
    const int fd = ::open(m_path.fn_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_file = fdopen(fd, "ab");
    if (!m_file) {
        ::close(fd);
        return false;
    }
    return true;
}

bool HistoryLog::Write(const wxString& label, const wxString& text, bool lineBreak)
{
    return Write(wxDateTime::Now(), label, text, lineBreak);
}

bool HistoryLog::Write(const wxDateTime& when, const wxString& label, const wxString& text, bool lineBreak)
{
    if (!m_file)
        return false;
    wxString line = "[" + when.Format("%Y-%m-%d %H:%M:%S") + "]" + SingleLineLabel(label) + ":";
    if (lineBreak)
        line += "\r\n";
    line += WithCrLf(text);
    line += "\r\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    const size_t written = fwrite(bytes.data(), 1, bytes.length(), m_file);
    const bool flushed = fflush(m_file) == 0;
    return written == bytes.length() && flushed;
}
