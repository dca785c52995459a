/*
 * Builds each outgoing command in its constructor: the MsnCommand base takes the code and draws
 * the id, then AddParam writes the parameters in wire order. List codes come from ListCode and
 * names go through UrlEncode. An optional parameter is written only when it is non-empty, so an
 * empty name or group id leaves its word out instead of sending an empty word.
 */
#include "commands/OutCommands.h"

#include <wx/utils.h>

#include "commands/MsnList.h"
#include "util/UrlCoding.h"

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
    // Only the first word of the OS description is kept, so the description always has the same
    // number of words on the wire.
    const wxString system = wxGetOsDescription().BeforeFirst(' ');
    // Example: system "Linux" with version 5.15 gives "0x0412 Linux 5.15 x86 Wrenlax 0.1 MSMSGS".
    return wxString::Format(wxT("0x0412 %s %d.%d x86 Wrenlax 0.1 MSMSGS"), system, major, minor);
}

OutCommandCVR::OutCommandCVR(const wxString& account)
    : MsnCommand(wxT("CVR"), true)
{
    AddParam(ClientDescription());
    AddParam(account);
}

OutCommandNotifyUSR::OutCommandNotifyUSR(const wxString& account)
    : MsnCommand(wxT("USR"), true)
{
    AddParam(wxT("TWN"));
    AddParam(wxT("I"));
    AddParam(account);
}

OutCommandAuthUSR::OutCommandAuthUSR(const wxString& ticket)
    : MsnCommand(wxT("USR"), true)
{
    AddParam(wxT("TWN"));
    AddParam(wxT("S"));
    AddParam(ticket);
}

OutCommandSwitchUSR::OutCommandSwitchUSR(const wxString& account, const wxString& cookie)
    : MsnCommand(wxT("USR"), true)
{
    AddParam(account);
    AddParam(cookie);
}

OutCommandQRY::OutCommandQRY(const wxString& clientId, int answerLength)
    : MsnCommand(wxT("QRY"), true)
{
    AddParam(clientId);
    // The answer is not a parameter: answerLength announces the payload bytes that follow the
    // line.
    AddParam(answerLength);
}

OutCommandSYN::OutCommandSYN(const wxString& version)
    : MsnCommand(wxT("SYN"), true)
{
    AddParam(version);
}

OutCommandCHG::OutCommandCHG(const wxString& status, const wxString& encodedObject)
    : MsnCommand(wxT("CHG"), true)
{
    AddParam(status);
    // Goes out in decimal as 268435456 through AddParam(int).
    AddParam(kClientCapabilities);
    if (!encodedObject.empty())
        AddParam(encodedObject);
}

// This constructor is private and takes no parameters, so only the public constructor and ToGroup
// fill it; it is what draws the id.
OutCommandADC::OutCommandADC()
    : MsnCommand(wxT("ADC"), true)
{
}

OutCommandADC::OutCommandADC(MsnList list, const wxString& address, const wxString& name)
    : OutCommandADC()
{
    AddParam(ListCode(list));
    // The address goes out unencoded, with only its "N=" prefix added.
    AddParam(wxT("N=") + address);
    if (!name.empty())
        AddParam(wxT("F=") + name);
}

OutCommandADC OutCommandADC::ToGroup(const wxString& contactId, const wxString& groupId)
{
    // The id is drawn here, when `command` is constructed, not when it is sent.
    OutCommandADC command;
    command.AddParam(ListCode(MsnList::Forward));
    command.AddParam(wxT("C=") + contactId);
    command.AddParam(groupId);
    return command;
}

OutCommandREM::OutCommandREM(MsnList list, const wxString& idOrAddress, const wxString& groupId)
    : MsnCommand(wxT("REM"), true)
{
    AddParam(ListCode(list));
    AddParam(idOrAddress);
    // Without a group id the line carries only the list and the id or address.
    if (!groupId.empty())
        AddParam(groupId);
}

OutCommandPRP::OutCommandPRP(const wxString& name)
    : MsnCommand(wxT("PRP"), true)
{
    AddParam(wxT("MFN"));
    // "MFN" names the property; only the value is encoded.
    AddParam(UrlEncode(name));
}

OutCommandADG::OutCommandADG(const wxString& name)
    : MsnCommand(wxT("ADG"), true)
{
    AddParam(UrlEncode(name));
    // The trailing 0 is written through AddParam(int).
    AddParam(0);
}

OutCommandRMG::OutCommandRMG(const wxString& groupId)
    : MsnCommand(wxT("RMG"), true)
{
    AddParam(groupId);
}

OutCommandREG::OutCommandREG(const wxString& groupId, const wxString& name)
    : MsnCommand(wxT("REG"), true)
{
    AddParam(groupId);
    // The group id goes out as given; only the name is encoded.
    AddParam(UrlEncode(name));
}

OutCommandXFR::OutCommandXFR()
    : MsnCommand(wxT("XFR"), true)
{
    AddParam(wxT("SB"));
}

OutCommandANS::OutCommandANS(const wxString& account, const wxString& cookie, const wxString& sessionId)
    : MsnCommand(wxT("ANS"), true)
{
    AddParam(account);
    AddParam(cookie);
    AddParam(sessionId);
}

OutCommandCAL::OutCommandCAL(const wxString& address)
    : MsnCommand(wxT("CAL"), true)
{
    AddParam(address);
}

OutCommandMSG::OutCommandMSG(const wxString& mode, int length)
    : MsnCommand(wxT("MSG"), true)
{
    AddParam(mode);
    // `length` is the caller's count of payload bytes; nothing here checks it against the payload.
    AddParam(length);
}
