#include "commands/OutCommands.h"

#include <wx/utils.h>

OutCommandVER::OutCommandVER()
    : MsnCommand(wxT("VER"), true)
{
    AddParam(wxT("MSNP10"));
    AddParam(wxT("CVR0"));
}

wxString OutCommandCVR::ClientDescription()
{
    // "Wrenlax 0.1" is the client identity servers know; it stays whatever
    // the program's own version.
    int major = 0;
    int minor = 0;
    wxGetOsVersion(&major, &minor);
    const wxString system = wxGetOsDescription().BeforeFirst(' ');
    return wxString::Format(wxT("0x0412 %s %d.%d x86 Wrenlax 0.1 MSMSGS"), system, major, minor);
}

OutCommandNotifyUSR::OutCommandNotifyUSR()
    : MsnCommand(wxT("USR"), true)
{
    AddParam(wxT("TWN"));
    AddParam(wxT("I"));
}

OutCommandAuthUSR::OutCommandAuthUSR()
    : MsnCommand(wxT("USR"), true)
{
    AddParam(wxT("TWN"));
    AddParam(wxT("S"));
}

OutCommandPRP::OutCommandPRP()
    : MsnCommand(wxT("PRP"), true)
{
    AddParam(wxT("MFN"));
}

OutCommandXFR::OutCommandXFR()
    : MsnCommand(wxT("XFR"), true)
{
    AddParam(wxT("SB"));
}
