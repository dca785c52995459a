/*
 * Implements the received-command accessors whose fields are not at a fixed position: "key=value"
 * words, optional words that shift the words after them, and comma lists. Each one reads the
 * parsed, URL-decoded parameters through GetParam, so a missing word gives empty text or 0 and
 * never fails. The LST readers all depend on whether the third parameter starts with "C=". The PRP
 * readers depend on whether the first parameter is a whole number.
 */
#include "commands/InCommands.h"

#include <wx/tokenzr.h>

#include "util/TextHelpers.h"

namespace
{
wxString AfterFirstEquals(const wxString& text)
{
    // Gives the text after the first '=', or empty text when there is no '='.
    return text.AfterFirst('=');
}

wxString ValueAfterPrefix(const wxString& text, const wxString& prefix)
{
    // The prefix is only checked, never cut off: the value starts after the first '=', so "N=a=b"
    // gives "a=b".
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
    // With the contact id at index 2, the bits sit at 3 and the groups at 4: "N=a F=b C=c 11
    // g1,g2" gives 11.
    if (HasContactId())
        return GetParamInt(3);
    // A contact off the forward list comes as "N=a bits" or, with its
    // name, "N=a F=name bits".
    return GetParamInt(GetParam(1).StartsWith(wxT("F=")) ? 2 : 1);
}

std::vector<wxString> InCommandLST::GetGroupIds() const
{
    std::vector<wxString> groups;
    if (!HasContactId())
        return groups;
    // wxTOKEN_STRTOK drops empty tokens, so "g1,,g2" gives two ids and an empty parameter gives
    // none.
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
    // The short form "FL C=id group" has three parameters with the id at 1. The long form puts
    // "C=" at index 3.
    return AfterFirstEquals(GetParam(GetParamCount() < 4 ? 1 : 3));
}

wxString InCommandADC::GetGroupId() const
{
    return GetParamCount() < 4 ? GetParam(2) : wxString();
}

// MSG ----------------------------------------------------------------------

long long InCommandMSG::GetPayloadLength() const
{
    // The value is not clamped; the caller checks its range.
    return ParseLeadingInteger(GetLastParam());
}
