#pragma once
// One account's settings file ("settings" in the account folder), owned by
// the account's engine from sign-in to sign-out.
//
// Keys (all at the top level; default when absent or unparsable):
//   displayName      string  ""
//   personalMessage  string  ""     kept locally, never sent
//   contactVersion   string  "0 0"  the two list versions sent in SYN
//   color.red/green/blue  int  0    outgoing text colour
//   font.size        int     the GUI's normal font size (see below)
//   font.style       int     90     90 normal, 93 italic, 94 slanted
//   font.weight      int     90     90 normal, 91 light, 92 bold
//   font.name        string  ""     empty: the default face
//   showNewLine, showTimeStamp, keepHistory  bool  false
//   showEmoticons    bool    true   emoticons in the transcript as pictures
//   historyFolder    string  ""     set to the default at the first sign-in
//   fileTransferFolder string ""    empty: the default folder
//   showContactPictures  bool  true  small pictures in the contact list
//   shakeOnNudge     bool    true   a nudge shakes the conversation's window
//   openGroups       string  ""     ids of the contact groups the user opened,
//   closedGroups     string  ""     and of those the user closed, each list
//                                   separated by ","; a group in neither
//                                   shows as the contact list's default
//   picture          string  ""     the SHA-1 (40 hexadecimal digits) of the
//                                   own display picture, whose copy is the
//                                   file "picture" in the account folder;
//                                   empty: no picture
//
// The core has no GUI and so no fonts or colours: the font and colour come
// back as plain values, and the GUI turns them into toolkit objects. The
// default point size is the GUI's normal font size, which only the GUI
// knows; it hands it over once at start-up through
// SetDefaultFontPointSize (until then 10 is used).
//
// Thread: any (the store serialises access).
#include "settings/SettingsFile.h"

#include <wx/string.h>

#include <optional>
#include <set>

struct TextColour
{
    int red = 0;
    int green = 0;
    int blue = 0;
};

inline bool operator==(const TextColour& a, const TextColour& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

struct FontSpec
{
    // The stored style and weight codes.
    static constexpr int StyleNormal = 90;
    static constexpr int StyleItalic = 93;
    static constexpr int StyleSlant = 94;
    static constexpr int WeightNormal = 90;
    static constexpr int WeightLight = 91;
    static constexpr int WeightBold = 92;

    int pointSize = 10;
    int style = StyleNormal;
    int weight = WeightNormal;
    wxString faceName; // empty: the default face
};

inline bool operator==(const FontSpec& a, const FontSpec& b)
{
    return a.pointSize == b.pointSize && a.style == b.style && a.weight == b.weight && a.faceName == b.faceName;
}

class AccountSettings
{
public:
    static constexpr const char* KeyDisplayName = "displayName";
    static constexpr const char* KeyPersonalMessage = "personalMessage";
    static constexpr const char* KeyContactVersion = "contactVersion";
    static constexpr const char* KeyColorRed = "color.red";
    static constexpr const char* KeyColorGreen = "color.green";
    static constexpr const char* KeyColorBlue = "color.blue";
    static constexpr const char* KeyFontSize = "font.size";
    static constexpr const char* KeyFontStyle = "font.style";
    static constexpr const char* KeyFontWeight = "font.weight";
    static constexpr const char* KeyFontName = "font.name";
    static constexpr const char* KeyShowNewLine = "showNewLine";
    static constexpr const char* KeyShowTimeStamp = "showTimeStamp";
    static constexpr const char* KeyShowEmoticons = "showEmoticons";
    static constexpr const char* KeyKeepHistory = "keepHistory";
    static constexpr const char* KeyHistoryFolder = "historyFolder";
    static constexpr const char* KeyFileTransferFolder = "fileTransferFolder";
    static constexpr const char* KeyShowContactPictures = "showContactPictures";
    static constexpr const char* KeyShakeOnNudge = "shakeOnNudge";
    static constexpr const char* KeyOpenGroups = "openGroups";
    static constexpr const char* KeyClosedGroups = "closedGroups";
    static constexpr const char* KeyPicture = "picture";

    explicit AccountSettings(const wxString& fileName);

    // The point size "font.size" falls back to. Set by the GUI at start-up.
    static void SetDefaultFontPointSize(int pointSize);
    static int GetDefaultFontPointSize();

    const wxString& GetFileName() const { return m_file.GetFileName(); }

    wxString GetDisplayName() const;
    void SetDisplayName(const wxString& name);
    wxString GetPersonalMessage() const;
    void SetPersonalMessage(const wxString& message);
    wxString GetContactVersion() const;
    void SetContactVersion(const wxString& version);

    // Components outside 0..255 are clamped.
    TextColour GetTextColour() const;
    void SetTextColour(const TextColour& colour);
    FontSpec GetFont() const;
    void SetFont(const FontSpec& font);

    bool GetShowNewLine() const;
    void SetShowNewLine(bool show);
    bool GetShowTimeStamp() const;
    void SetShowTimeStamp(bool show);
    bool GetShowEmoticons() const;
    void SetShowEmoticons(bool show);
    bool GetKeepHistory() const;
    void SetKeepHistory(bool keep);
    wxString GetHistoryFolder() const;
    void SetHistoryFolder(const wxString& folder);
    wxString GetFileTransferFolder() const;
    void SetFileTransferFolder(const wxString& folder);
    wxString GetPicture() const;
    void SetPicture(const wxString& sha1Hex);
    bool GetShowContactPictures() const;
    void SetShowContactPictures(bool show);
    bool GetShakeOnNudge() const;
    void SetShakeOnNudge(bool shake);

    // Which contact groups the user left open or closed (by group id).
    std::set<wxString> GetOpenGroups() const;
    std::set<wxString> GetClosedGroups() const;
    // Empty for a group the user never opened or closed.
    std::optional<bool> IsGroupOpen(const wxString& groupId) const;
    void SetGroupOpen(const wxString& groupId, bool open);

private:
    std::set<wxString> ReadIds(const char* key) const;
    static wxString JoinIds(const std::set<wxString>& ids);

    SettingsFile m_file;
};
