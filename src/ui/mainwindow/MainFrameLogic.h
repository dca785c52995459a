#pragma once
// The main window's decisions, apart from the window so tests can check
// them directly: which commands are enabled, which language item is
// checked, what the close box does, when the typing notice is cleared,
// which tray picture is shown, the About text, and when an arriving
// message also gets a desktop notification.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <wx/string.h>

namespace mainframe {

// Seconds since the epoch; tests drive their own.
using SecondsClock = std::function<int64_t()>;
SecondsClock WallClockSeconds();

struct CommandStates
{
    // Sign Out, Add Contact, Add Group, Open File Transfer Window and the
    // two folder commands: they act on the account in front.
    bool accountCommands = false;
    // Close and Close All.
    bool pageCommands = false;
};
CommandStates ComputeCommandStates(bool hasCurrentPage, bool currentPageSignedIn);

// The Language menu's radio item that is checked for the stored value.
enum class LanguageItem
{
    None,
    Chinese,
    English,
};
LanguageItem CheckedLanguageItem(int storedLanguage);

// The close box hides the window to the tray, but only when a tray icon is
// really shown; without one a hidden window could not be brought back, so
// it quits like File > Quit.
enum class CloseBoxAction
{
    HideToTray,
    Quit,
};
CloseBoxAction ChooseCloseBoxAction(bool trayIconShown);
// Whether a tray icon is shown: where the desktop has a tray and the
// "trayIcon" setting (1 by default) asks for one.
bool WantsTrayIcon(bool trayAvailable, int trayIconSetting);
// Quitting asks first only while a file is being transferred.
bool QuitAsksFirst(bool anyTransferRunning);
wxString QuitQuestion();

// Where the main window opens. The stored place is taken when the window
// still fits on the work area by at least kVisibleEdge pixels each way;
// otherwise (and at the first start) it opens at the default size, centred.
// Sizes never go below the minimum nor beyond the work area.
struct Placement
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool centre = false;
    bool maximize = false;
};
struct Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
constexpr int kVisibleEdge = 48;
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
Placement ChoosePlacement(bool known, const Placement& stored, const Area& workArea, int minWidth, int minHeight);

// Clears the transient notice field: the one-second timer asks Tick with
// the current time (seconds); true means "clear now". A notice therefore
// stays up for at most about kClearSeconds.
class StatusNoticeClearer
{
public:
    static constexpr int64_t kClearSeconds = 6;

    explicit StatusNoticeClearer(int64_t now) : m_lastClear(now) {}
    bool Tick(int64_t now);

private:
    int64_t m_lastClear;
};

enum class TrayPicture
{
    Offline,
    Online,
    NewMessage,
};
// After a sign-in change (and when the window is brought back).
TrayPicture TrayPictureFor(bool anyAccountSignedIn);
// When a message arrives: the new-message picture only while the window is
// hidden; otherwise the picture stays as it is (returns false).
bool ShowNewMessagePicture(bool windowShown);

// What the About dialog shows.
struct AboutInfo
{
    wxString name;
    wxString version;
    wxString description;
    wxString website;
    wxString copyright;
    wxString licence;
    std::vector<wxString> authors;
};
AboutInfo About();

// Desktop notifications for arriving messages: only when enabled and the
// window is not the active one, at most one per conversation every
// kIntervalSeconds.
class ArrivalNotifications
{
public:
    static constexpr int64_t kIntervalSeconds = 5;

    // `conversation` identifies the conversation (any stable key).
    bool ShouldNotify(const void* conversation, int64_t now, bool enabled, bool windowActive);
    // Forgets a conversation (its key may be reused).
    void Forget(const void* conversation) { m_lastShown.erase(conversation); }

private:
    std::map<const void*, int64_t> m_lastShown;
};

// The first line of a chat text (without its line end), for the
// notification body.
wxString FirstLine(const wxString& text);

} // namespace mainframe
