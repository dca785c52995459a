#pragma once
// The people who added the user to their contact lists, waiting for an
// answer: one window holds them all, however many arrive. Each arrival
// joins the queue once (a second one for a waiting address changes
// nothing); past kMaxWaiting people the window shows only how many more
// wait (each counted once: their addresses are kept, no more than the
// engine's list already holds), so a server that sends thousands keeps the
// window small. As people are answered, those not listed yet take their places
// from the engine's list of waiting people. Whoever is left unanswered
// (the window closed, or the account signed out) is asked again at the
// next sign-in: the engine asks about everybody who still waits. An answer
// (allow or block, and whether to add the person back) goes to the engine
// as NotifyWindowLogic.h says, and the person leaves the queue; the window
// closes when the queue is empty. Its view is the page's AddedYouWindow.
//
// Thread: GUI (the engine's owner thread).
#include <wx/string.h>

#include <cstddef>
#include <deque>
#include <set>

class MsnMessenger;

struct AddedPerson
{
    wxString address;
    wxString name;
};

class AddedYouView
{
public:
    virtual ~AddedYouView() = default;

    // The window shown and raised (made on the first call).
    virtual void ShowWindow() = 0;
    virtual void CloseWindow() = 0;
    // The queue's rows, in order; `more`: requests beyond the rows.
    virtual void AppendPerson(const AddedPerson& person) = 0;
    virtual void RemovePerson(size_t index) = 0;
    virtual void ShowMoreCount(size_t more) = 0;
};

class AddedYouPresenter
{
public:
    static constexpr size_t kMaxWaiting = 1000;

    AddedYouPresenter(MsnMessenger& engine, AddedYouView& view) : m_engine(engine), m_view(view) {}

    // Somebody added the user.
    void OnAddedBy(const wxString& address, const wxString& name);
    // The answer for the person at `index` of the queue.
    void OnAnswer(size_t index, bool block, bool addBack);
    // The window closed without answering the rest: the engine asks about
    // them again at the next sign-in.
    void OnWindowClosed();

    size_t CountWaiting() const { return m_waiting.size(); }
    size_t CountMore() const { return m_beyond.size(); }
    const AddedPerson& GetWaiting(size_t index) const { return m_waiting[index]; }

private:
    void Append(const AddedPerson& person);
    // Lists people the engine still has waiting in the places answers
    // freed, and counts the rest.
    void TakeFromEngine();

    MsnMessenger& m_engine;
    AddedYouView& m_view;
    std::deque<AddedPerson> m_waiting;
    std::set<wxString> m_addresses;
    // Waiting beyond the listed ones.
    std::set<wxString> m_beyond;
    // Answered since the window opened (the server's confirmation may
    // still be on its way).
    std::set<wxString> m_answered;
};
