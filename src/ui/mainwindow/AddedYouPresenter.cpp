#include "ui/mainwindow/AddedYouPresenter.h"

#include "engine/MsnMessenger.h"
#include "ui/mainwindow/NotifyWindowLogic.h"

void AddedYouPresenter::OnAddedBy(const wxString& address, const wxString& name)
{
    if (address.empty() || m_addresses.count(address))
        return;
    if (m_waiting.size() >= kMaxWaiting) {
        m_view.ShowMoreCount(++m_more);
        return;
    }
    m_addresses.insert(address);
    m_waiting.push_back({address, name});
    m_view.AppendPerson(m_waiting.back());
    if (m_waiting.size() == 1)
        m_view.ShowWindow();
}

void AddedYouPresenter::OnAnswer(size_t index, bool block, bool addBack)
{
    if (index >= m_waiting.size())
        return;
    const wxString address = m_waiting[index].address;
    for (addednotice::ListAction action : addednotice::AnswerActions(m_engine.IsSignedIn(), addBack, block)) {
        switch (action) {
        case addednotice::ListAction::AddToContacts:
            m_engine.AddContact(address);
            break;
        case addednotice::ListAction::Allow:
            m_engine.AllowContact(address);
            break;
        case addednotice::ListAction::Block:
            m_engine.BlockContact(address);
            break;
        }
    }
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    m_addresses.erase(address);
    m_view.RemovePerson(index);
    if (m_waiting.empty()) {
        m_more = 0;
        m_view.ShowMoreCount(0);
        m_view.CloseWindow();
    }
}

void AddedYouPresenter::OnWindowClosed()
{
    m_waiting.clear();
    m_addresses.clear();
    m_more = 0;
}
