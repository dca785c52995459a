#pragma once
// The history log of one conversation partner: a UTF-8 text file of lines
// "[YYYY-MM-DD HH:MM:SS]label:text" ended by CR LF, appended in order.
// Owned by its MsnSession; owner thread only.
//
// The file lives in the history folder under a name derived from the
// partner's passport (HistoryFileName). The folder is created 0700 and the
// file 0600: conversations are private.

#include <cstdio>

#include <wx/datetime.h>
#include <wx/string.h>

class HistoryLog
{
public:
    HistoryLog() = default;
    ~HistoryLog();

    HistoryLog(const HistoryLog&) = delete;
    HistoryLog& operator=(const HistoryLog&) = delete;

    // Creates the folder (with missing parents) and opens
    // folder/HistoryFileName(passport) for appending. False when either
    // fails; the log then stays closed and every Write fails.
    bool Open(const wxString& folder, const wxString& passport);
    bool IsOpen() const { return m_file != nullptr; }
    const wxString& GetPath() const { return m_path; }

    // Appends one line (a CR LF between label and text when `lineBreak`)
    // and flushes. Line breaks inside `text` are written as CR LF; in the
    // label, line breaks and control characters are written as blanks.
    // Returns whether every byte was written.
    bool Write(const wxString& label, const wxString& text, bool lineBreak = false);
    // The same with a fixed time (tests).
    bool Write(const wxDateTime& when, const wxString& label, const wxString& text, bool lineBreak);

    // The file name for a passport: the passport with ".log", where any
    // character that could leave the history folder or is not allowed in a
    // file name (path separators, control characters, ':' and the like) is
    // replaced by '_', and a name made only of dots becomes underscores.
    // Ordinary e-mail addresses map to themselves. Empty -> "Unknown.log".
    static wxString HistoryFileName(const wxString& passport);

private:
    FILE* m_file = nullptr;
    wxString m_path;
};
