#pragma once
// The decisions of the Options dialog, apart from the dialog so tests can
// check them without a window: which controls are enabled, what a port
// field may hold, and how the values are read from and written to the
// settings (the stored format of every key stays as it is).
#include <wx/string.h>

class AccountSettings;
class GlobalSettings;
class MsnMessenger;

namespace options {

// The values of the account pages.
struct AccountValues
{
    wxString displayName;
    wxString personalMessage;
    bool showTimeStamp = false;
    bool showNewLine = false;
    bool showEmoticons = true;
    bool keepHistory = false;
    wxString historyFolder;
    wxString fileTransferFolder;
    bool showContactPictures = true;
    bool shakeOnNudge = true;
};

// The values of the Connection page. `connection` is the stored value:
// -1 (none chosen), 0 direct, 1 HTTP gateway, 2 gateway through a proxy.
struct ConnectionValues
{
    int connection = -1;
    wxString proxyAddress;
    wxString proxyPort; // as shown: empty for "no port"
    wxString proxyUsername;
    wxString proxyPassword; // in clear; never logged
};

constexpr int kDirect = 0;
constexpr int kGateway = 1;
constexpr int kGatewayViaProxy = 2;

struct ControlStates
{
    bool proxyFields = false;    // address, port, user name, password
    bool accountControls = false; // name, display boxes, keep-history, files folder
    bool historyFolder = false;   // history folder field and its button
    bool personalMessage = false; // shown, never editable
    bool choosePicture = false;   // "My picture": choose one
    bool removePicture = false;   // and remove the one there is
};

ControlStates ComputeControlStates(bool signedIn, bool keepHistory, bool proxyChosen, bool hasPicture = false);

// The file chosen as the user's picture could not be read as an image.
wxString UnreadablePictureMessage(const wxString& path);

// A port field is acceptable when it holds a number from 1 to 65535, or
// is empty while the proxy is not chosen.
bool IsAcceptablePort(const wxString& text, bool proxyChosen);
wxString InvalidPortMessage();
// Only digits can be typed into the port field.
bool IsPortCharacter(wxChar c);

// The stored values; the display name is the stored one or, when none was
// stored yet, `currentName` (the name the server gave at sign-in).
AccountValues LoadAccount(const AccountSettings& settings, const wxString& currentName);
ConnectionValues LoadConnection(const GlobalSettings& settings);

// Writes the account values; a display name that differs from the one the
// dialog showed (`shownName`) is first sent to the server (the engine's
// SetDisplayName), so OK without a change sends nothing.
void SaveAccount(MsnMessenger& engine, AccountSettings& settings, const AccountValues& values,
                 const wxString& shownName);
// Writes "connection" (0 when none is chosen) and the four proxy keys. An
// empty port is stored as -1 (no port), as when it was never set.
void SaveConnection(GlobalSettings& settings, const ConnectionValues& values);

// The one line on the Connection page about when changes take effect.
wxString NextSignInNote();
// Where the proxy password is kept, said only when it is not the keyring.
wxString ProxyPasswordNote(bool inKeyring);

} // namespace options
