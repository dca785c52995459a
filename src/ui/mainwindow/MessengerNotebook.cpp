#include "ui/mainwindow/MessengerNotebook.h"

#include "ui/mainwindow/AppHost.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/MessengerPanelLogic.h"

MessengerNotebook::MessengerNotebook(wxWindow* parent, MessengerPageHost& host, wxWindowID id)
    : NotebookCtrl(parent, id, wxNB_BOTTOM, "notebook"), m_host(host)
{
    // Shared with the other views; not owned.
    if (AppHost* host = GetAppHost())
        SetImageList(host->GetPresenceImageList());
}

MessengerPanel* MessengerNotebook::AddNewPage()
{
    auto* panel = new MessengerPanel(this, m_host);
    AddPage(panel, messengerpage::NewPageText(), true, messengerpage::SignedOutImage());
    panel->FocusCurrent();
    return panel;
}

MessengerPanel* MessengerNotebook::GetPanel(size_t index) const
{
    return index < GetPageCount() ? static_cast<MessengerPanel*>(GetPage(index)) : nullptr;
}

MessengerPanel* MessengerNotebook::GetCurrentPanel() const
{
    const int selected = GetSelection();
    return selected == wxNOT_FOUND ? nullptr : GetPanel(static_cast<size_t>(selected));
}

bool MessengerNotebook::AnySignedIn() const
{
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (GetPanel(i)->GetEngine().IsSignedIn())
            return true;
    return false;
}
