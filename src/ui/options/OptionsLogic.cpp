/*
 * Holds the dialog's rules as plain functions that take values and settings and use no window. The
 * presenter calls ComputeControlStates on every change of choice. It calls IsAcceptablePort before
 * saving. It uses the Load/Save pairs to move values between the settings and the fields.
 * Out-of-range stored values are normalised on the way: an unknown connection becomes "none
 * chosen" when loading and "direct" when saving, and a missing port becomes -1 in storage and an
 * empty field on screen.
 */
#include "ui/options/OptionsLogic.h"

#include "engine/MsnMessenger.h"
#include "settings/AccountSettings.h"
#include "settings/GlobalSettings.h"

#include <wx/filename.h>
#include <wx/intl.h>

namespace options {

// Example: signed in, keep-history off, proxy chosen, no picture gives proxy fields on, account
// controls on, history folder off, choose picture on, remove picture off. The proxy fields ignore
// sign-in because the connection is program-wide.
ControlStates ComputeControlStates(bool signedIn, bool keepHistory, bool proxyChosen, bool hasPicture)
{
    ControlStates states;
    states.proxyFields = proxyChosen;
    states.accountControls = signedIn;
    states.historyFolder = signedIn && keepHistory;
    // Fixed to false for every input, so the personal message can be seen but never edited here.
    states.personalMessage = false;
    states.choosePicture = signedIn;
    states.removePicture = signedIn && hasPicture;
    return states;
}

wxString UnreadablePictureMessage(const wxString& path)
{
    // Names only the file, e.g. "/tmp/pic.bmp" gives "pic.bmp".
    return wxString::Format(_("%s cannot be used as your picture: it is not an image file Wrenlix can read, or "
                              "it is larger than 20 MB."),
                            wxFileName(path).GetFullName());
}

namespace {

// The port as a number; 0 for anything that is not 1..65535.
int ParsePort(const wxString& text)
{
    // Example: "123456" fails the length test. "70000" passes it but fails the range check below.
    // Both give 0, which callers read as "no valid port".
    if (text.empty() || text.length() > 5 || !text.IsNumber())
        return 0;
    long value = 0;
    if (!text.ToLong(&value, 10) || value < 1 || value > 65535)
        return 0;
    return int(value);
}

} // namespace

bool IsAcceptablePort(const wxString& text, bool proxyChosen)
{
    // An empty field passes only when the proxy is not chosen. A non-empty field is checked either
    // way, so "abc" is refused even with a direct connection.
    if (text.empty())
        return !proxyChosen;
    return ParsePort(text) != 0;
}

wxString InvalidPortMessage()
{
    return _("The proxy port must be a number from 1 to 65535.");
}

bool IsPortCharacter(wxChar c)
{
    // Only ASCII 0 to 9 pass, so no sign or space can be typed.
    return c >= '0' && c <= '9';
}

AccountValues LoadAccount(const AccountSettings& settings, const wxString& currentName)
{
    AccountValues values;
    values.displayName = settings.GetDisplayName();
    // Falls back to the name the caller passes when no display name is stored.
    if (values.displayName.empty())
        values.displayName = currentName;
    values.personalMessage = settings.GetPersonalMessage();
    values.showNewLine = settings.GetShowNewLine();
    values.showTimeStamp = settings.GetShowTimeStamp();
    values.showEmoticons = settings.GetShowEmoticons();
    values.keepHistory = settings.GetKeepHistory();
    values.historyFolder = settings.GetHistoryFolder();
    values.fileTransferFolder = settings.GetFileTransferFolder();
    values.showContactPictures = settings.GetShowContactPictures();
    values.shakeOnNudge = settings.GetShakeOnNudge();
    return values;
}

ConnectionValues LoadConnection(const GlobalSettings& settings)
{
    ConnectionValues values;
    const int connection = settings.GetConnection();
    // Any other stored number leaves connection at -1, which the view treats as "leave the choice
    // as it is".
    if (connection == kDirect || connection == kGateway || connection == kGatewayViaProxy)
        values.connection = connection;
    values.proxyAddress = settings.GetHttpProxyAddress();
    const int port = settings.GetHttpProxyPort();
    // A stored -1 means no port, so the field stays empty rather than showing "-1".
    if (port != -1)
        values.proxyPort = wxString::Format("%d", port);
    values.proxyUsername = settings.GetHttpProxyUsername();
    values.proxyPassword = settings.GetHttpProxyPassword();
    return values;
}

void SaveAccount(MsnMessenger& engine, AccountSettings& settings, const AccountValues& values,
                 const wxString& shownName)
{
    // The server is told only on a real change. With "Ann" shown and "Ann" saved, no call is made,
    // though the name is still written to the settings.
    if (values.displayName != shownName)
        engine.SetDisplayName(values.displayName);
    settings.SetDisplayName(values.displayName);
    settings.SetPersonalMessage(values.personalMessage);
    settings.SetShowNewLine(values.showNewLine);
    settings.SetShowTimeStamp(values.showTimeStamp);
    settings.SetShowEmoticons(values.showEmoticons);
    settings.SetKeepHistory(values.keepHistory);
    settings.SetHistoryFolder(values.historyFolder);
    settings.SetFileTransferFolder(values.fileTransferFolder);
    settings.SetShowContactPictures(values.showContactPictures);
    settings.SetShakeOnNudge(values.shakeOnNudge);
}

void SaveConnection(GlobalSettings& settings, const ConnectionValues& values)
{
    // Both -1 and any unknown value are stored as kDirect (0).
    const int connection =
        values.connection == kGateway || values.connection == kGatewayViaProxy ? values.connection : kDirect;
    settings.WriteInt(GlobalSettings::KeyConnection, connection);
    settings.WriteString(GlobalSettings::KeyHttpProxyAddress, values.proxyAddress);
    const int port = ParsePort(values.proxyPort);
    // An empty, zero or out-of-range field, e.g. "" or "99999", is stored as -1, the same as a
    // port that was never set.
    settings.WriteInt(GlobalSettings::KeyHttpProxyPort, port != 0 ? port : -1);
    settings.WriteString(GlobalSettings::KeyHttpProxyUsername, values.proxyUsername);
    // The password goes through its own setter, unlike the other four keys, which use WriteString.
    settings.SetHttpProxyPassword(values.proxyPassword);
}

wxString NextSignInNote()
{
    return _("Connection changes take effect at the next sign-in.");
}

wxString ProxyPasswordNote(bool inKeyring)
{
    // An empty string tells the view there is nothing to show.
    if (inKeyring)
        return wxString();
    return _("No keyring answers on this desktop, so the proxy password is kept only until Wrenlix ends.");
}

} // namespace options
