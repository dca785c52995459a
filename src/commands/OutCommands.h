#pragma once
// Commands the client sends. Each is built whole from typed values: the
// constructor sets the code, draws a transaction id (all but PNG and OUT)
// and writes every parameter, wire words included (list codes, "N=", "C=",
// encodings), so no caller writes protocol text. Values taken as they are
// (addresses, cookies, tickets) go out unchanged; names are URL-encoded here.
// A parameter holding spaces goes out as several words (the CVR description
// and the SYN version rely on that).

#include "commands/MsnCommand.h"

enum class MsnList;

// Client capability number sent with CHG (0x10000000).
constexpr int kClientCapabilities = 268435456;

// "VER trid MSNP10 CVR0" - complete as built.
class OutCommandVER : public MsnCommand
{
public:
    OutCommandVER();
};

// "CVR trid description account".
class OutCommandCVR : public MsnCommand
{
public:
    explicit OutCommandCVR(const wxString& account);
    // "0x0412 <first word of the OS description> <major>.<minor> x86 Wrenlax 0.1 MSMSGS".
    static wxString ClientDescription();
};

// "USR trid TWN I account".
class OutCommandNotifyUSR : public MsnCommand
{
public:
    explicit OutCommandNotifyUSR(const wxString& account);
};

// "USR trid TWN S ticket".
class OutCommandAuthUSR : public MsnCommand
{
public:
    explicit OutCommandAuthUSR(const wxString& ticket);
};

// "USR trid account cookie" (switchboard we called).
class OutCommandSwitchUSR : public MsnCommand
{
public:
    OutCommandSwitchUSR(const wxString& account, const wxString& cookie);
};

// "QRY trid client-id length" followed by the answer (32 bytes) as payload.
class OutCommandQRY : public MsnCommand
{
public:
    OutCommandQRY(const wxString& clientId, int answerLength);
};

// "SYN trid version" (the stored version "a b" goes out as two words).
class OutCommandSYN : public MsnCommand
{
public:
    explicit OutCommandSYN(const wxString& version);
};

// "PNG" - no transaction id; building it does not advance the counter.
class OutCommandPNG : public MsnCommand
{
public:
    OutCommandPNG() : MsnCommand(wxT("PNG"), false) {}
};

// "OUT" - signing off; no transaction id. The server ends the connection.
class OutCommandOUT : public MsnCommand
{
public:
    OutCommandOUT() : MsnCommand(wxT("OUT"), false) {}
};

// "CHG trid status capabilities", with the URL-encoded picture object
// (msnobj) when one is given. The capabilities say the client speaks P2P
// (MSNC1), which peers need to ask for the picture.
class OutCommandCHG : public MsnCommand
{
public:
    explicit OutCommandCHG(const wxString& status, const wxString& encodedObject = wxString());
};

// "ADC trid list N=address", with " F=name" when a name is given (the
// forward list takes one), or "ADC trid FL C=id group" (ToGroup).
class OutCommandADC : public MsnCommand
{
public:
    OutCommandADC(MsnList list, const wxString& address, const wxString& name = wxString());
    static OutCommandADC ToGroup(const wxString& contactId, const wxString& groupId);

private:
    OutCommandADC();
};

// "REM trid list id-or-address [group]": the forward list names a contact
// by its id, the other lists by its address; a group id takes the contact
// out of that group only.
class OutCommandREM : public MsnCommand
{
public:
    OutCommandREM(MsnList list, const wxString& idOrAddress, const wxString& groupId = wxString());
};

// "PRP trid MFN encoded-name".
class OutCommandPRP : public MsnCommand
{
public:
    explicit OutCommandPRP(const wxString& name);
};

// "ADG trid encoded-name 0".
class OutCommandADG : public MsnCommand
{
public:
    explicit OutCommandADG(const wxString& name);
};

// "RMG trid group-id".
class OutCommandRMG : public MsnCommand
{
public:
    explicit OutCommandRMG(const wxString& groupId);
};

// "REG trid group-id encoded-name".
class OutCommandREG : public MsnCommand
{
public:
    OutCommandREG(const wxString& groupId, const wxString& name);
};

// "XFR trid SB" - complete as built; the id identifies the reply.
class OutCommandXFR : public MsnCommand
{
public:
    OutCommandXFR();
};

// "ANS trid account cookie session-id".
class OutCommandANS : public MsnCommand
{
public:
    OutCommandANS(const wxString& account, const wxString& cookie, const wxString& sessionId);
};

// "CAL trid address".
class OutCommandCAL : public MsnCommand
{
public:
    explicit OutCommandCAL(const wxString& address);
};

// "MSG trid mode length" followed by the payload bytes.
class OutCommandMSG : public MsnCommand
{
public:
    // `mode`: the acknowledgement mode ("U", "N", "A" or "D").
    OutCommandMSG(const wxString& mode, int length);
};
