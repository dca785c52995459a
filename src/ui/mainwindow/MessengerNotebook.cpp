/*
 * Holds one MessengerPanel per account as the notebook's pages. All three close paths (one page,
 * every page, every page but one) go through MayClose. MayClose adds up the open conversations on
 * the pages that would close and asks the user only when MessengerPanelLogic returns a question
 * for that total. The base NotebookCtrl does the closing, and only after a yes or when there is no
 * question.
 */
#include "ui/mainwindow/MessengerNotebook.h"

#include "ui/mainwindow/AppHost.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/MessengerPanel.h"
#include "ui/mainwindow/MessengerPanelLogic.h"
#include "ui/mainwindow/StockLabels.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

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
    // Passing true selects the new page, so FocusCurrent then acts on the page in front.
    AddPage(panel, messengerpage::NewPageText(), true, messengerpage::SignedOutImage());
    panel->FocusCurrent();
    return panel;
}

MessengerPanel* MessengerNotebook::GetPanel(size_t index) const
{
    // An index past the end gives null. The cast relies on every page being a MessengerPanel, as
    // AddNewPage makes them.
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

bool MessengerNotebook::MayClose(const std::vector<size_t>& pages)
{
    // Out-of-range indexes are skipped. Example: pages {0, 2} holding 1 and 2 conversation tabs
    // give a question about 3.
    size_t open = 0;
    for (size_t page : pages)
        if (MessengerPanel* panel = GetPanel(page))
            open += panel->CountConversations();
    const wxString question = messengerpage::CloseQuestion(open);
    // An empty question closes without asking. wxNO_DEFAULT makes Enter answer no, which keeps the
    // pages.
    return question.empty() ||
           MessageBoxInInterfaceLanguage(question, _("Close Page"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
}

void MessengerNotebook::ClosePage(int index)
{
    // A negative index, such as wxNOT_FOUND, neither asks nor closes.
    if (index >= 0 && MayClose({static_cast<size_t>(index)}))
        NotebookCtrl::ClosePage(index);
}

void MessengerNotebook::CloseAllPages()
{
    std::vector<size_t> pages;
    for (size_t i = 0; i < GetPageCount(); ++i)
        pages.push_back(i);
    if (MayClose(pages))
        NotebookCtrl::CloseAllPages();
}

void MessengerNotebook::CloseOtherPages(int index)
{
    std::vector<size_t> pages;
    for (size_t i = 0; i < GetPageCount(); ++i)
        if (static_cast<int>(i) != index)
            pages.push_back(i);
    if (MayClose(pages))
        NotebookCtrl::CloseOtherPages(index);
}
