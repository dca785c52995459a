/*
 * Reads and writes one account's keys through the SettingsFile member, giving a default for each
 * absent key and clamping colour components to 0..255. Open and closed contact groups are stored
 * as two comma-separated id lists, and SetGroupOpen keeps each id it changes in one list only. The
 * font-size fallback is a process-wide value that the GUI sets.
 */
#include "settings/AccountSettings.h"

#include <algorithm>
#include <atomic>

#include <wx/tokenzr.h>

namespace {

// Atomic because settings are read from any thread while the GUI may set this value at start-up.
std::atomic<int> g_defaultFontPointSize{10};

int ClampComponent(int value)
{
    return std::min(255, std::max(0, value));
}

} // namespace

AccountSettings::AccountSettings(const wxString& fileName)
    : m_file(fileName)
{
}

void AccountSettings::SetDefaultFontPointSize(int pointSize)
{
    // Zero and negative sizes are ignored, so the fallback stays positive.
    if (pointSize > 0)
        g_defaultFontPointSize.store(pointSize);
}

int AccountSettings::GetDefaultFontPointSize()
{
    return g_defaultFontPointSize.load();
}

wxString AccountSettings::GetDisplayName() const
{
    return m_file.ReadString(KeyDisplayName);
}

wxString AccountSettings::GetPicture() const
{
    return m_file.ReadString(KeyPicture);
}

void AccountSettings::SetPicture(const wxString& sha1Hex)
{
    m_file.WriteString(KeyPicture, sha1Hex);
}

void AccountSettings::SetDisplayName(const wxString& name)
{
    m_file.WriteString(KeyDisplayName, name);
}

wxString AccountSettings::GetPersonalMessage() const
{
    return m_file.ReadString(KeyPersonalMessage);
}

void AccountSettings::SetPersonalMessage(const wxString& message)
{
    m_file.WriteString(KeyPersonalMessage, message);
}

wxString AccountSettings::GetContactVersion() const
{
    return m_file.ReadString(KeyContactVersion, "0 0");
}

void AccountSettings::SetContactVersion(const wxString& version)
{
    m_file.WriteString(KeyContactVersion, version);
}

TextColour AccountSettings::GetTextColour() const
{
    TextColour colour;
    // Components are clamped on reading too, so a hand-edited 300 comes back as 255 and -5 as 0.
    colour.blue = ClampComponent(m_file.ReadInt(KeyColorBlue, 0));
    colour.green = ClampComponent(m_file.ReadInt(KeyColorGreen, 0));
    colour.red = ClampComponent(m_file.ReadInt(KeyColorRed, 0));
    return colour;
}

void AccountSettings::SetTextColour(const TextColour& colour)
{
    m_file.WriteInt(KeyColorRed, ClampComponent(colour.red));
    m_file.WriteInt(KeyColorGreen, ClampComponent(colour.green));
    m_file.WriteInt(KeyColorBlue, ClampComponent(colour.blue));
}

FontSpec AccountSettings::GetFont() const
{
    FontSpec font;
    // The fallback is taken at read time, so an absent size follows whatever
    // SetDefaultFontPointSize last stored, and SetFont then writes that size into the file.
    font.pointSize = m_file.ReadInt(KeyFontSize, GetDefaultFontPointSize());
    font.style = m_file.ReadInt(KeyFontStyle, FontSpec::StyleNormal);
    font.weight = m_file.ReadInt(KeyFontWeight, FontSpec::WeightNormal);
    font.faceName = m_file.ReadString(KeyFontName);
    return font;
}

void AccountSettings::SetFont(const FontSpec& font)
{
    m_file.WriteString(KeyFontName, font.faceName);
    m_file.WriteInt(KeyFontSize, font.pointSize);
    m_file.WriteInt(KeyFontStyle, font.style);
    m_file.WriteInt(KeyFontWeight, font.weight);
}

bool AccountSettings::GetShowNewLine() const
{
    return m_file.ReadBool(KeyShowNewLine, false);
}

void AccountSettings::SetShowNewLine(bool show)
{
    m_file.WriteBool(KeyShowNewLine, show);
}

bool AccountSettings::GetShowContactPictures() const
{
    return m_file.ReadBool(KeyShowContactPictures, true);
}

void AccountSettings::SetShowContactPictures(bool show)
{
    m_file.WriteBool(KeyShowContactPictures, show);
}

bool AccountSettings::GetShakeOnNudge() const
{
    return m_file.ReadBool(KeyShakeOnNudge, true);
}

void AccountSettings::SetShakeOnNudge(bool shake)
{
    m_file.WriteBool(KeyShakeOnNudge, shake);
}

bool AccountSettings::GetShowTimeStamp() const
{
    return m_file.ReadBool(KeyShowTimeStamp, false);
}

void AccountSettings::SetShowTimeStamp(bool show)
{
    m_file.WriteBool(KeyShowTimeStamp, show);
}

bool AccountSettings::GetShowEmoticons() const
{
    return m_file.ReadBool(KeyShowEmoticons, true);
}

void AccountSettings::SetShowEmoticons(bool show)
{
    m_file.WriteBool(KeyShowEmoticons, show);
}

bool AccountSettings::GetKeepHistory() const
{
    return m_file.ReadBool(KeyKeepHistory, false);
}

void AccountSettings::SetKeepHistory(bool keep)
{
    m_file.WriteBool(KeyKeepHistory, keep);
}

wxString AccountSettings::GetHistoryFolder() const
{
    return m_file.ReadString(KeyHistoryFolder);
}

void AccountSettings::SetHistoryFolder(const wxString& folder)
{
    m_file.WriteString(KeyHistoryFolder, folder);
}

wxString AccountSettings::GetFileTransferFolder() const
{
    return m_file.ReadString(KeyFileTransferFolder);
}

void AccountSettings::SetFileTransferFolder(const wxString& folder)
{
    m_file.WriteString(KeyFileTransferFolder, folder);
}

std::set<wxString> AccountSettings::ReadIds(const char* key) const
{
    std::set<wxString> ids;
    // Splits on commas, trims each piece and drops empty ones: " a, ,b,a " gives {"a", "b"}. The
    // set also removes repeats and sorts the ids.
    wxStringTokenizer tokens(m_file.ReadString(key), ",");
    while (tokens.HasMoreTokens()) {
        const wxString id = tokens.GetNextToken().Trim(true).Trim(false);
        if (!id.empty())
            ids.insert(id);
    }
    return ids;
}

wxString AccountSettings::JoinIds(const std::set<wxString>& ids)
{
    // Joins the ids in the set's sorted order with no trailing comma; an empty set gives an empty
    // string.
    wxString joined;
    for (const wxString& id : ids) {
        if (!joined.empty())
            joined << ",";
        joined << id;
    }
    return joined;
}

std::set<wxString> AccountSettings::GetOpenGroups() const
{
    return ReadIds(KeyOpenGroups);
}

std::set<wxString> AccountSettings::GetClosedGroups() const
{
    return ReadIds(KeyClosedGroups);
}

std::optional<bool> AccountSettings::IsGroupOpen(const wxString& groupId) const
{
    // An id found in both lists counts as open.
    if (GetOpenGroups().count(groupId))
        return true;
    if (GetClosedGroups().count(groupId))
        return false;
    return std::nullopt;
}

void AccountSettings::SetGroupOpen(const wxString& groupId, bool open)
{
    // An id that could not be read back is not kept.
    const wxString id = wxString(groupId).Trim(true).Trim(false);
    // An id containing a comma would split in two when read back, so it is refused. When the
    // stored state already matches, nothing is written.
    if (id.empty() || id.Contains(",") || IsGroupOpen(id) == std::optional<bool>(open))
        return;
    std::set<wxString> opened = GetOpenGroups();
    std::set<wxString> closed = GetClosedGroups();
    (open ? closed : opened).erase(id);
    (open ? opened : closed).insert(id);
    // Both lists are written in a single WriteStrings call rather than in two separate writes.
    m_file.WriteStrings({{KeyOpenGroups, JoinIds(opened)}, {KeyClosedGroups, JoinIds(closed)}});
}
