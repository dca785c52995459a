#include "settings/AccountSettings.h"

#include <algorithm>
#include <atomic>

namespace {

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

bool AccountSettings::GetShowTimeStamp() const
{
    return m_file.ReadBool(KeyShowTimeStamp, false);
}

void AccountSettings::SetShowTimeStamp(bool show)
{
    m_file.WriteBool(KeyShowTimeStamp, show);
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
