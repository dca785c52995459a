#pragma once
// Where wrenlix-cli takes the password from: a file, the first line of
// standard input when it is not a terminal, or a prompt without echo.
// The text is never logged or stored.
#include <wx/string.h>

// First line of the file (without its line end). False when it cannot be
// read.
bool ReadPasswordFile(const wxString& path, wxString& password);

// First line of standard input, read byte by byte so the lines after it
// stay for the command reader. Prompts (on standard error, without echo)
// when standard input is a terminal. False at end of input with nothing
// read.
bool ReadPasswordFromInput(wxString& password);
