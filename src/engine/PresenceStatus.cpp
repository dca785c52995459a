/*
 * Maps presence codes to table positions, English catalog keys, translated names and icon indices.
 * The code and key table is fixed. The translated names live in one process-wide cache guarded by
 * a mutex: TranslateNames fills it, and GetDisplayNameAt reads it, falling back to the English
 * keys until the first build.
 */
#include "engine/PresenceStatus.h"

#include <wx/intl.h>
#include <wx/thread.h>

namespace {

struct StatusEntry
{
    const char* code;
    const char* name;
};

// wxTRANSLATE only marks the names for catalog extraction. They stay English here and are
// translated in BuildLocked.
const StatusEntry kStatuses[PresenceStatus::Count] = {
    {"NLN", wxTRANSLATE("Online")},
    {"BSY", wxTRANSLATE("Busy")},
    {"IDL", wxTRANSLATE("Idle")},
    {"BRB", wxTRANSLATE("Be right back")},
    {"AWY", wxTRANSLATE("Away")},
    {"PHN", wxTRANSLATE("On the phone")},
    {"LUN", wxTRANSLATE("Out to lunch")},
    {"HDN", wxTRANSLATE("Hidden")},
};

const char* const kOfflineName = wxTRANSLATE("Offline");

struct TranslatedNames
{
    wxMutex mutex;
    bool built = false;
    wxString names[PresenceStatus::Count];
    wxString offline;
};

TranslatedNames& Names()
{
    // This is a function-local static, so the first call from any thread initialises it once,
    // together with its mutex.
    static TranslatedNames names;
    return names;
}

// The caller must hold table.mutex; otherwise readers could see a half-rebuilt array.
void BuildLocked(TranslatedNames& table)
{
    for (int i = 0; i < PresenceStatus::Count; ++i)
        table.names[i] = wxGetTranslation(kStatuses[i].name);
    table.offline = wxGetTranslation(kOfflineName);
    table.built = true;
}

} // namespace

wxString PresenceStatus::GetCode(int index)
{
    if (index < 0 || index >= Count)
        return wxString();
    return kStatuses[index].code;
}

int PresenceStatus::IndexOfCode(const wxString& code)
{
    for (int i = 0; i < Count; ++i)
        if (code == kStatuses[i].code)
            return i;
    return -1;
}

wxString PresenceStatus::GetEnglishName(int index)
{
    // Out-of-range indices, including the -1 that IndexOfCode returns, give the Offline key.
    if (index < 0 || index >= Count)
        return kOfflineName;
    return kStatuses[index].name;
}

wxString PresenceStatus::GetDisplayNameAt(int index)
{
    TranslatedNames& table = Names();
    wxMutexLocker lock(table.mutex);
    // Before start-up translated the table, the names are the catalog keys.
    if (!table.built)
        return GetEnglishName(index);
    if (index < 0 || index >= Count)
        return table.offline;
    return table.names[index];
}

wxString PresenceStatus::GetDisplayName(const wxString& code)
{
    return GetDisplayNameAt(IndexOfCode(code));
}

void PresenceStatus::TranslateNames()
{
    TranslatedNames& table = Names();
    wxMutexLocker lock(table.mutex);
    BuildLocked(table);
}

int PresenceStatus::GetIconIndex(const wxString& code)
{
    if (code == "NLN")
        return IconOnline;
    if (code == "BSY")
        return IconBusy;
    // HDN is not listed, so hidden shows the offline icon. MSG and BLK are not table codes but
    // still get their own icons.
    if (code == "AWY" || code == "IDL" || code == "PHN" || code == "LUN" || code == "BRB")
        return IconAway;
    if (code == "MSG")
        return IconMessage;
    if (code == "BLK")
        return IconBlocked;
    return IconOffline;
}
