#pragma once
// Received commands. CommandFactory picks the class for a line from its
// table of codes; anything else becomes InCommandOther. The classes differ
// only in whether they read a transaction id (their base says which) and in
// their typed accessors, each a plain read of the parameters (missing ones
// read as empty text or 0).

#include <vector>

#include "commands/MsnCommand.h"
#include "commands/ServerAddress.h"

// A received line whose second word is the transaction id.
class IncomingWithTransactionId : public MsnCommand
{
protected:
    IncomingWithTransactionId() : MsnCommand(true) {}
};

// A received line without a transaction id: every word after the code is a
// parameter.
class IncomingWithoutTransactionId : public MsnCommand
{
protected:
    IncomingWithoutTransactionId() : MsnCommand(false) {}
};

// "VER trid ..." - version accepted.
class InCommandVER : public IncomingWithTransactionId
{
};

// "CVR trid ..." - client version accepted.
class InCommandCVR : public IncomingWithTransactionId
{
};

// "USR trid OK account ..." or "USR trid TWN S challenge".
class InCommandUSR : public IncomingWithTransactionId
{
public:
    bool IsOk() const { return GetParam(0) == wxT("OK"); }
    wxString GetAccount() const { return GetParam(1); }
    // The user's display name, in the OK form.
    wxString GetFriendlyName() const { return GetParam(2); }
    // The Passport challenge goes back to the login server byte for byte, so
    // it must not be URL-decoded like other parameters.
    wxString GetChallenge() const { return GetRawParam(2); }
};

// "XFR trid NS|SB host:port [CKI cookie]".
class InCommandXFR : public IncomingWithTransactionId
{
public:
    wxString GetServerType() const { return GetParam(0); }
    wxString GetHostAndPort() const { return GetParam(1); }
    wxString GetHost() const { return ParseServerAddress(GetParam(1)).host; }
    int GetPort() const { return ParseServerAddress(GetParam(1)).port; }
    wxString GetCookie() const { return GetParam(3); }
};

// "CHL trid challenge".
class InCommandCHL : public IncomingWithTransactionId
{
public:
    wxString GetChallenge() const { return GetParam(0); }
};

// "SYN trid version-part1 version-part2 contact-count group-count".
class InCommandSYN : public IncomingWithTransactionId
{
public:
    // The two version words joined with one space, as stored and sent back.
    wxString GetListVersion() const { return GetParam(0) + wxT(" ") + GetParam(1); }
    long long GetContactCount() const { return GetParamInt64(2); }
    long long GetGroupCount() const { return GetParamInt64(3); }
};

// "LSG name id".
class InCommandLSG : public IncomingWithoutTransactionId
{
public:
    wxString GetGroupName() const { return GetParam(0); }
    wxString GetGroupId() const { return GetParam(1); }
};

// "LST N=address F=name C=id bits groups" or "LST N=address bits".
class InCommandLST : public IncomingWithoutTransactionId
{
public:
    wxString GetAddress() const;
    wxString GetFriendlyName() const;
    // Empty when the contact is not on the forward list (no "C=").
    wxString GetContactId() const;
    int GetListBits() const;
    // Group ids split at ","; empty items are skipped.
    std::vector<wxString> GetGroupIds() const;

private:
    bool HasContactId() const;
};

// "ILN trid status address name [capabilities [msnobj]]".
class InCommandILN : public IncomingWithTransactionId
{
public:
    wxString GetStatus() const { return GetParam(0); }
    wxString GetAddress() const { return GetParam(1); }
    wxString GetFriendlyName() const { return GetParam(2); }
    // URL-encoded picture object; empty when none is announced.
    wxString GetMsnObject() const { return GetParam(4); }
};

// "NLN status address name [capabilities [msnobj]]" (no transaction id).
class InCommandNLN : public IncomingWithoutTransactionId
{
public:
    wxString GetStatus() const { return GetParam(0); }
    wxString GetAddress() const { return GetParam(1); }
    wxString GetFriendlyName() const { return GetParam(2); }
    // URL-encoded picture object; empty when none is announced.
    wxString GetMsnObject() const { return GetParam(4); }
};

// "FLN address".
class InCommandFLN : public IncomingWithoutTransactionId
{
public:
    wxString GetAddress() const { return GetParam(0); }
};

// "OUT [reason]": the server ends the session ("OTH": signed in at another
// place, "SSD": the server is going down).
class InCommandOUT : public IncomingWithoutTransactionId
{
public:
    wxString GetReason() const { return GetParam(0); }
};

// "PRP [version] name value": during sync the line carries no transaction id
// but may carry a number first.
class InCommandPRP : public IncomingWithoutTransactionId
{
public:
    wxString GetPropertyName() const;
    wxString GetPropertyValue() const;

private:
    size_t PropertyIndex() const;
};

// "CHG trid status ...".
class InCommandCHG : public IncomingWithTransactionId
{
public:
    wxString GetStatus() const { return GetParam(0); }
};

// "ADC trid list N=address [F=name] [C=id]" or "ADC trid FL C=id group".
class InCommandADC : public IncomingWithTransactionId
{
public:
    wxString GetList() const { return GetParam(0); }
    // Empty unless the second parameter is "N=...".
    wxString GetAddress() const;
    // Empty unless the third parameter is "F=...".
    wxString GetFriendlyName() const;
    wxString GetContactId() const;
    // Only in the short form (fewer than four parameters).
    wxString GetGroupId() const;
};

// A group reply: "CODE trid a b [0]" in the short form, "CODE trid version
// a b [0]" with a list version. Servers differ in the trailing "0", so the
// count alone cannot tell "a b 0" from "version a b": three parameters
// ending in "0" are the short form with its trailing zero, otherwise three
// or more mean the versioned form.
class IncomingGroupReply : public IncomingWithTransactionId
{
protected:
    size_t FirstIndex() const
    {
        const size_t count = GetParamCount();
        const bool versioned = count >= 4 || (count == 3 && GetParam(2) != wxT("0"));
        return versioned ? 1 : 0;
    }
};

// "ADG trid name id [0]", or with a list version: "ADG trid version name id [0]".
class InCommandADG : public IncomingGroupReply
{
public:
    wxString GetGroupName() const { return GetParam(FirstIndex()); }
    wxString GetGroupId() const { return GetParam(FirstIndex() + 1); }
};

// "REM trid list id-or-address [group]".
class InCommandREM : public IncomingWithTransactionId
{
public:
    wxString GetList() const { return GetParam(0); }
    // Contact id on FL, address on AL, BL and RL.
    wxString GetContactIdOrAddress() const { return GetParam(1); }
    // FL only; empty when the contact left the list itself.
    wxString GetGroupId() const { return GetParam(2); }
};

// "RMG trid id", or with a list version: "RMG trid version id".
class InCommandRMG : public IncomingWithTransactionId
{
public:
    wxString GetGroupId() const { return GetParam(GetParamCount() >= 2 ? 1 : 0); }
};

// "REG trid id name [0]", or with a list version: "REG trid version id
// name [0]". Some servers put the name before the id: which of the two is
// the group id only the contact list can tell (GetGroupId and GetGroupName
// read them by position).
class InCommandREG : public IncomingGroupReply
{
public:
    wxString GetGroupId() const { return GetParam(FirstIndex()); }
    wxString GetGroupName() const { return GetParam(FirstIndex() + 1); }
};

// "RNG session-id host:port CKI cookie inviter inviter-name".
class InCommandRNG : public IncomingWithoutTransactionId
{
public:
    wxString GetSessionId() const { return GetParam(0); }
    wxString GetHostAndPort() const { return GetParam(1); }
    wxString GetHost() const { return ParseServerAddress(GetParam(1)).host; }
    int GetPort() const { return ParseServerAddress(GetParam(1)).port; }
    wxString GetCookie() const { return GetParam(3); }
    wxString GetInviter() const { return GetParam(4); }
    wxString GetInviterName() const { return GetParam(5); }
};

// "MSG sender name length" (switchboard) or "MSG Hotmail Hotmail length".
class InCommandMSG : public IncomingWithoutTransactionId
{
public:
    wxString GetSender() const { return GetParam(0); }
    wxString GetSenderName() const { return GetParam(1); }
    // The last parameter; may be negative or huge (see ProtocolLimits.h).
    long long GetPayloadLength() const;
};

// "ACK trid" - message delivered.
class InCommandACK : public IncomingWithTransactionId
{
};

// "NAK trid" - message not delivered.
class InCommandNAK : public IncomingWithTransactionId
{
};

// "CAL trid RINGING session-id".
class InCommandCAL : public IncomingWithTransactionId
{
};

// "JOI address name" - participant joined.
class InCommandJOI : public IncomingWithoutTransactionId
{
public:
    wxString GetAddress() const { return GetParam(0); }
    wxString GetFriendlyName() const { return GetParam(1); }
};

// "ANS trid OK".
class InCommandANS : public IncomingWithTransactionId
{
};

// "IRO trid index count address name" - one participant already present.
class InCommandIRO : public IncomingWithTransactionId
{
public:
    wxString GetAddress() const { return GetParam(2); }
    wxString GetFriendlyName() const { return GetParam(3); }
};

// "BYE address" - participant left.
class InCommandBYE : public IncomingWithoutTransactionId
{
public:
    wxString GetAddress() const { return GetParam(0); }
};

// "FIL ..." - recognised, never handled.
class InCommandFIL : public IncomingWithoutTransactionId
{
};

// Any other code, numeric error replies included. Not in the table; never
// reads a transaction id, so every word after the code is a parameter.
class InCommandOther : public IncomingWithoutTransactionId
{
};
