/*
 * Keeps the queue of people who added the user. m_waiting holds the listed rows, kept in the same
 * order as the view's rows, and m_addresses holds the same addresses for lookup. m_beyond counts
 * arrivals past kMaxWaiting, and m_answered holds people answered since the window opened.
 * Arrivals come through OnAddedBy. OnAnswer sends the answer to the engine, removes the row and
 * refills from the engine's waiting list. OnWindowClosed forgets everything, leaving the engine to
 * ask again at the next sign-in.
 */
#include "ui/mainwindow/AddedYouPresenter.h"

#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/NotifyWindowLogic.h"

void AddedYouPresenter::OnAddedBy(const wxString& address, const wxString& name)
{
    // Empty addresses and addresses already listed are ignored.
    if (address.empty() || m_addresses.count(address))
        return;
    if (m_waiting.size() >= kMaxWaiting) {
        // The count changes only for an address not yet counted.
        if (m_beyond.insert(address).second)
            m_view.ShowMoreCount(m_beyond.size());
        return;
    }
    // Someone answered earlier who asks again is listed again; TakeFromEngine would otherwise skip
    // them.
    m_answered.erase(address);
    Append({address, name});
    // The window is shown only when the queue goes from empty to one person.
    if (m_waiting.size() == 1)
        m_view.ShowWindow();
}

void AddedYouPresenter::Append(const AddedPerson& person)
{
    m_addresses.insert(person.address);
    m_waiting.push_back(person);
    m_view.AppendPerson(m_waiting.back());
}

void AddedYouPresenter::OnAnswer(size_t index, bool block, bool addBack)
{
    if (index >= m_waiting.size())
        return;
    // The address is copied because the row is erased below.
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
    // The row is erased here and in the view at the same index, so the two stay aligned.
    m_waiting.erase(m_waiting.begin() + static_cast<std::ptrdiff_t>(index));
    m_addresses.erase(address);
    m_answered.insert(address);
    m_view.RemovePerson(index);
    if (!m_beyond.empty())
        TakeFromEngine();
    // If TakeFromEngine listed someone, the queue is not empty and the window stays open.
    if (m_waiting.empty()) {
        m_answered.clear();
        m_beyond.clear();
        m_view.ShowMoreCount(0);
        m_view.CloseWindow();
    }
}

void AddedYouPresenter::TakeFromEngine()
{
    // Signed out, the engine's list is not the server's: the rest are
    // asked at the next sign-in.
    if (!m_engine.IsSignedIn())
        return;
    // The overflow set is rebuilt from the engine's list rather than kept.
    m_beyond.clear();
    for (const auto& contact : m_engine.GetWaitingRequests()) {
        const wxString& address = contact->GetAddress();
        // People answered recently are skipped, since the engine may still list them until the
        // server confirms.
        if (m_addresses.count(address) || m_answered.count(address))
            continue;
        if (m_waiting.size() < kMaxWaiting)
            Append({address, contact->GetName()});
        else
            m_beyond.insert(address);
    }
    m_view.ShowMoreCount(m_beyond.size());
}

void AddedYouPresenter::OnWindowClosed()
{
    // Nothing unanswered is sent to the engine.
    m_waiting.clear();
    m_addresses.clear();
    m_answered.clear();
    m_beyond.clear();
}
