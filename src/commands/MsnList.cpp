/*
 * Maps each list value to its two-letter wire code and back through one table. Both directions
 * search the same table, so they cannot disagree.
 */
#include "commands/MsnList.h"

namespace {

struct ListName
{
    MsnList list;
    const char* code;
};

constexpr ListName kListNames[] = {
    {MsnList::Forward, "FL"},
    {MsnList::Allow, "AL"},
    {MsnList::Block, "BL"},
    {MsnList::Reverse, "RL"},
};

} // namespace

wxString ListCode(MsnList list)
{
    for (const ListName& name : kListNames) {
        if (name.list == list)
            return name.code;
    }
    return wxString();
}

std::optional<MsnList> ParseListCode(const wxString& code)
{
    for (const ListName& name : kListNames) {
        // The match is case-sensitive, so "fl" is not a list.
        if (code == name.code)
            return name.list;
    }
    return std::nullopt;
}
