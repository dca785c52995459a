/*
 * Computes the main window's choices as plain functions of the state the caller passes in: tray
 * availability, transfer activity, stored placement and clock readings. The caller then acts on
 * the result. StatusNoticeClearer and ArrivalNotifications are the only parts that keep state.
 * Each remembers when it last fired and compares the next reading with its interval, so a reading
 * earlier than the stored one counts as too soon.
 */
#include "ui/mainwindow/MainFrameLogic.h"

#include "util/Version.h"
#include "settings/GlobalSettings.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <algorithm>

namespace mainframe {

SecondsClock WallClockSeconds()
{
    // The lambda reads the time on every call, not when the clock is made, and yields whole
    // seconds from the wxDateTime ticks.
    return [] { return static_cast<int64_t>(wxDateTime::Now().GetTicks()); };
}

CommandStates ComputeCommandStates(bool hasCurrentPage, bool currentPageSignedIn)
{
    CommandStates states;
    // Account commands need a page that is signed in, while page commands need only a page; with
    // no page both are off.
    states.accountCommands = hasCurrentPage && currentPageSignedIn;
    states.pageCommands = hasCurrentPage;
    return states;
}

LanguageItem CheckedLanguageItem(int storedLanguage)
{
    if (storedLanguage == GlobalSettings::LanguageChineseSimplified)
        return LanguageItem::Chinese;
    if (storedLanguage == GlobalSettings::LanguageEnglish)
        return LanguageItem::English;
    // Any other stored value leaves no radio item checked.
    return LanguageItem::None;
}

CloseBoxAction ChooseCloseBoxAction(bool trayIconShown)
{
    return trayIconShown ? CloseBoxAction::HideToTray : CloseBoxAction::Quit;
}

bool WantsTrayIcon(bool trayAvailable, int trayIconSetting)
{
    // Any nonzero setting asks for the icon, not only 1.
    return trayAvailable && trayIconSetting != 0;
}

bool QuitAsksFirst(bool anyTransferRunning)
{
    return anyTransferRunning;
}

wxString QuitQuestion()
{
    return _("Files are still being transferred. If you quit now, the transfers stop. Quit anyway?");
}

Placement ChoosePlacement(bool known, const Placement& stored, const Area& workArea, int minWidth, int minHeight)
{
    auto clamp = [](int value, int low, int high) { return value < low ? low : (value > high ? high : value); };
    // If the work area is smaller than the minimum, the maximum is raised to the minimum, so the
    // clamp's low bound never exceeds its high bound and the minimum wins.
    const int maxWidth = std::max(minWidth, workArea.width);
    const int maxHeight = std::max(minHeight, workArea.height);
    Placement placement;
    placement.width = clamp(known ? stored.width : kDefaultWidth, minWidth, maxWidth);
    placement.height = clamp(known ? stored.height : kDefaultHeight, minHeight, maxHeight);
    placement.maximize = known && stored.maximize;
    // The test uses the clamped width. On a work area at x=0 and 1920 wide, stored x=-700 with
    // width 800 gives 100 >= 48 and is kept, while x=1900 exceeds 1872 and is centred. Only 24
    // pixels above the top are allowed.
    const bool onScreen = known && stored.x + placement.width >= workArea.x + kVisibleEdge
                          && stored.x <= workArea.x + workArea.width - kVisibleEdge
                          && stored.y >= workArea.y - kVisibleEdge / 2
                          && stored.y <= workArea.y + workArea.height - kVisibleEdge;
    if (onScreen) {
        placement.x = stored.x;
        placement.y = stored.y;
    } else {
        placement.centre = true;
        // On a 1920x1080 area at the origin, the default 800x600 gives x=560 and y=240.
        placement.x = workArea.x + (workArea.width - placement.width) / 2;
        placement.y = workArea.y + (workArea.height - placement.height) / 2;
    }
    return placement;
}

bool StatusNoticeClearer::Tick(int64_t now)
{
    // If the last clear was at 100, a tick at 105 returns false, and one at 106 returns true and
    // moves the mark to 106.
    if (now - m_lastClear < kClearSeconds)
        return false;
    m_lastClear = now;
    return true;
}

TrayPicture TrayPictureFor(bool anyAccountSignedIn)
{
    return anyAccountSignedIn ? TrayPicture::Online : TrayPicture::Offline;
}

bool ShowNewMessagePicture(bool windowShown)
{
    return !windowShown;
}

AboutInfo About()
{
    AboutInfo about;
    about.name = wxT("Wrenlix");
    about.version = wxT(WRENLIX_VERSION);
    about.description = _("Chat and send files on the MSN Messenger network.");
    about.website = wxT(WRENLIX_HOMEPAGE);
    about.copyright = wxT("Copyright \u00a9 2026 Wrenlix maintainers");
    about.licence = wxString::Format(_("Wrenlix is free software under the MIT licence: you may use, copy, change "
                                       "and share it, as long as the copyright and this permission go with it. It "
                                       "comes without any warranty.\n\nQuestions and problems: %s"),
                                     wxT(WRENLIX_CONTACT));
    about.authors = {wxString::Format(wxT("Wrenlix maintainers <%s>"), wxT(WRENLIX_CONTACT))};
    return about;
}

bool ArrivalNotifications::ShouldNotify(const void* conversation, int64_t now, bool enabled, bool windowActive)
{
    if (!enabled || windowActive)
        return false;
    auto found = m_lastShown.find(conversation);
    // A conversation shown at 10 stays silent at 14 and is shown again at 15. Refused calls leave
    // the stored time unchanged.
    if (found != m_lastShown.end() && now - found->second < kIntervalSeconds)
        return false;
    m_lastShown[conversation] = now;
    return true;
}

wxString FirstLine(const wxString& text)
{
    const size_t end = text.find_first_of(wxT("\r\n"));
    // Cuts at the first CR or LF, so "hi\r\nthere" gives "hi"; text without a line end is returned
    // whole.
    return end == wxString::npos ? text : text.substr(0, end);
}

} // namespace mainframe
