/*
 * Reads one password line from a file or from standard input, keeping at most kMaxPasswordBytes
 * bytes of it and dropping trailing CR and LF. The bytes are decoded as UTF-8, falling back to
 * ISO-8859-1 when that yields nothing. On a terminal, echo is turned off for the read and the
 * saved settings are put back after it.
 */
#include "cli/PasswordInput.h"

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// Longer than any real password; keeps a stray binary file from being read
// whole.
constexpr size_t kMaxPasswordBytes = 4096;

wxString FromBytes(const std::string& bytes)
{
    // An empty result from nonempty bytes is taken as invalid UTF-8; ISO-8859-1 maps every byte,
    // so a lone byte 0xE9 still becomes a one-character password.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

void StripLineEnd(std::string& line)
{
    // Removes every trailing CR or LF, so "pw\r" becomes "pw".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
}

// Reads up to the first '\n' from the descriptor. False on end of input
// before any byte.
bool ReadLineFromDescriptor(int fd, std::string& line)
{
    line.clear();
    bool any = false;
    char c = 0;
    for (;;) {
        // One byte per read, so nothing after the newline is taken from the descriptor; a read
        // error ends the line as end of input does.
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        // Bytes past the cap are still read and dropped up to the newline, so the next reader
        // starts on the following line.
        if (line.size() < kMaxPasswordBytes)
            line += c;
    }
    StripLineEnd(line);
    return any;
}

} // namespace

bool ReadPasswordFile(const wxString& path, wxString& password)
{
    FILE* file = std::fopen(path.utf8_str(), "rb");
    if (!file)
        return false;
    std::string line;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        if (line.size() < kMaxPasswordBytes)
            line += static_cast<char>(c);
    }
    // A read error gives false; an empty file gives true with an empty password.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    StripLineEnd(line);
    password = FromBytes(line);
    return true;
}

bool ReadPasswordFromInput(wxString& password)
{
    std::string line;
    if (!isatty(STDIN_FILENO)) {
        if (!ReadLineFromDescriptor(STDIN_FILENO, line))
            return false;
        password = FromBytes(line);
        return true;
    }

    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    termios saved{};
    // If tcgetattr fails, the line is still read, with echo left on.
    const bool haveTerminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool ok = ReadLineFromDescriptor(STDIN_FILENO, line);
    if (haveTerminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // Ends the prompt line, since the Enter the user typed was not echoed.
    std::fputs("\n", stderr);
    if (!ok)
        return false;
    password = FromBytes(line);
    return true;
}
