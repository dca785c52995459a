#include "commands/InCommands.h"

#include <wx/tokenzr.h>

#include "util/TextHelpers.h"

// Registered under "InCommand" + code; the flag says whether the second word
// of the line is the transaction id.
#define WRENLIX_DEFINE_INCOMMAND(code, readsTransactionId)     \
    wxIMPLEMENT_DYNAMIC_CLASS(InCommand##code, MsnCommand);    \
    InCommand##code::InCommand##code()                         \
        : MsnCommand(readsTransactionId)                       \
    {                                                          \
    }

WRENLIX_DEFINE_INCOMMAND(VER, true)
WRENLIX_DEFINE_INCOMMAND(CVR, true)
WRENLIX_DEFINE_INCOMMAND(USR, true)
WRENLIX_DEFINE_INCOMMAND(XFR, true)
WRENLIX_DEFINE_INCOMMAND(CHL, true)
WRENLIX_DEFINE_INCOMMAND(SYN, true)
WRENLIX_DEFINE_INCOMMAND(LSG, false)
WRENLIX_DEFINE_INCOMMAND(LST, false)
WRENLIX_DEFINE_INCOMMAND(ILN, true)
WRENLIX_DEFINE_INCOMMAND(NLN, false)
WRENLIX_DEFINE_INCOMMAND(FLN, false)
WRENLIX_DEFINE_INCOMMAND(PRP, false)
WRENLIX_DEFINE_INCOMMAND(CHG, true)
WRENLIX_DEFINE_INCOMMAND(ADC, true)
WRENLIX_DEFINE_INCOMMAND(ADG, true)
WRENLIX_DEFINE_INCOMMAND(REM, true)
WRENLIX_DEFINE_INCOMMAND(RMG, true)
WRENLIX_DEFINE_INCOMMAND(REG, true)
WRENLIX_DEFINE_INCOMMAND(RNG, false)
WRENLIX_DEFINE_INCOMMAND(MSG, false)
WRENLIX_DEFINE_INCOMMAND(ACK, true)
WRENLIX_DEFINE_INCOMMAND(NAK, true)
WRENLIX_DEFINE_INCOMMAND(CAL, true)
WRENLIX_DEFINE_INCOMMAND(JOI, false)
WRENLIX_DEFINE_INCOMMAND(ANS, true)
WRENLIX_DEFINE_INCOMMAND(IRO, true)
WRENLIX_DEFINE_INCOMMAND(BYE, false)
WRENLIX_DEFINE_INCOMMAND(FIL, false)

#undef WRENLIX_DEFINE_INCOMMAND

InCommandOther::InCommandOther()
    : MsnCommand(false)
{
}

namespace
{
wxString AfterFirstEquals(const wxString& text)
{
    return text.AfterFirst('=');
}

wxString ValueAfterPrefix(const wxString& text, const wxString& prefix)
{
    return text.StartsWith(prefix) ? AfterFirstEquals(text) : wxString();
}
} // namespace

// LST ----------------------------------------------------------------------

bool InCommandLST::HasContactId() const
{
    return GetParam(2).StartsWith(wxT("C="));
}

wxString InCommandLST::GetAddress() const
{
    return AfterFirstEquals(GetParam(0));
}

wxString InCommandLST::GetFriendlyName() const
{
    return AfterFirstEquals(GetParam(1));
}

wxString InCommandLST::GetContactId() const
{
    return HasContactId() ? AfterFirstEquals(GetParam(2)) : wxString();
}

int InCommandLST::GetListBits() const
{
    return GetParamInt(HasContactId() ? 3 : 1);
}

std::vector<wxString> InCommandLST::GetGroupIds() const
{
    std::vector<wxString> groups;
    if (!HasContactId())
        return groups;
    wxStringTokenizer tokens(GetParam(4), wxT(","), wxTOKEN_STRTOK);
    while (tokens.HasMoreTokens())
        groups.push_back(tokens.GetNextToken());
    return groups;
}

// PRP ----------------------------------------------------------------------

size_t InCommandPRP::PropertyIndex() const
{
    // During sync the property follows a number; as a reply it comes first.
    return IsWholeNumber(GetParam(0)) ? 1 : 0;
}

wxString InCommandPRP::GetPropertyName() const
{
    return GetParam(PropertyIndex());
}

wxString InCommandPRP::GetPropertyValue() const
{
    return GetParam(PropertyIndex() + 1);
}

// ADC ----------------------------------------------------------------------

wxString InCommandADC::GetAddress() const
{
    return ValueAfterPrefix(GetParam(1), wxT("N="));
}

wxString InCommandADC::GetFriendlyName() const
{
    return ValueAfterPrefix(GetParam(2), wxT("F="));
}

wxString InCommandADC::GetContactId() const
{
    return AfterFirstEquals(GetParam(GetParamCount() < 4 ? 1 : 3));
}

wxString InCommandADC::GetGroupId() const
{
    return GetParamCount() < 4 ? GetParam(2) : wxString();
}

// MSG ----------------------------------------------------------------------

long long InCommandMSG::GetPayloadLength() const
{
    return ParseLeadingInteger(GetLastParam());
}
