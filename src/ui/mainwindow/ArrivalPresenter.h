#pragma once
// What the main window does when a message arrives: the new-message tray
// picture while the window is hidden, a request for attention while it is
// not the active one, and then a desktop notification (sender and first
// line) when notifications are on, at most one per conversation every few
// seconds (mainframe::ArrivalNotifications). Its view is the main window.
//
// Thread: GUI.
#include "ui/mainwindow/MainFrameLogic.h"

#include <wx/string.h>

#include <cstdint>

class ArrivalView
{
public:
    virtual ~ArrivalView() = default;

    virtual bool IsWindowShown() const = 0;
    // Shown, not minimised and focused.
    virtual bool IsActiveWindow() const = 0;
    virtual void ShowNewMessagePicture() = 0;
    virtual void RequestAttention() = 0;
    virtual void ShowDesktopNotification(const wxString& title, const wxString& body) = 0;
};

class ArrivalPresenter
{
public:
    explicit ArrivalPresenter(ArrivalView& view) : m_view(view) {}

    // A message arrived for a conversation (`conversation` is its key) at
    // `now` (seconds).
    void OnArrival(const void* conversation, const wxString& senderLabel, const wxString& text, int64_t now);

private:
    ArrivalView& m_view;
    mainframe::ArrivalNotifications m_notifications;
};
