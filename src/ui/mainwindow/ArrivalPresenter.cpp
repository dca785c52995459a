/*
 * On each arrival it asks the view whether its window is shown and active, then shows the tray
 * picture, requests attention and lets ArrivalNotifications decide on the desktop notification.
 */
#include "ui/mainwindow/ArrivalPresenter.h"

#include "settings/GlobalSettings.h"

namespace {

bool NotificationsEnabled()
{
    const GlobalSettings* settings = GlobalSettings::Get();
    // Without global settings, notifications count as on; with them, any nonzero value means on.
    return !settings || settings->GetNotifications() != 0;
}

} // namespace

void ArrivalPresenter::OnArrival(const void* conversation, const wxString& senderLabel, const wxString& text,
                                 int64_t now)
{
    if (mainframe::ShowNewMessagePicture(m_view.IsWindowShown()))
        m_view.ShowNewMessagePicture();
    const bool active = m_view.IsActiveWindow();
    if (!active)
        m_view.RequestAttention();
    if (m_notifications.ShouldNotify(conversation, now, NotificationsEnabled(), active))
        m_view.ShowDesktopNotification(senderLabel, mainframe::FirstLine(text));
}
