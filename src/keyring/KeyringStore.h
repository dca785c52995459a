#pragma once
// The SecretStore of the desktop's keyring, through libsecret: each secret
// is an item of the schema "org.wrenlix.Password" with the attributes
// "kind" ("account" or "proxy") and "account" (the account address; empty
// for the proxy), in the default collection.
//
// The requests run one after another on one worker thread of the store,
// which alone talks to the keyring (the calls may wait as long as the
// keyring takes); each answer is queued back to the thread that made the
// store and runs there. The worker holds no lock while it waits for the
// keyring. Each request asks afresh whether the keyring answers: the
// session's message bus must be there, the Secret Service on it, and the
// collection unlocked (nothing here ever brings up an unlock prompt). A
// session without a message bus (no DBUS_SESSION_BUS_ADDRESS and none in
// XDG_RUNTIME_DIR) has no keyring: nothing is asked, so no bus is ever
// started for us.
//
// Going, the store abandons the request under way (it is cancelled, so a
// keyring that does not answer is not waited for), joins its worker and
// drops the answers not yet run.
//
// Thread: the owner thread (the one that made it).
#include "settings/SecretStore.h"

#include <wx/event.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

typedef struct _GCancellable GCancellable;

class KeyringStore : public SecretStore
{
public:
    KeyringStore();
    ~KeyringStore() override;
    KeyringStore(const KeyringStore&) = delete;
    KeyringStore& operator=(const KeyringStore&) = delete;

    Availability GetAvailability() const override { return m_availability; }
    wxString UnavailableReason() const override { return m_problem; }
    void Lookup(SecretKind kind, const wxString& name, Reply reply) override;
    void Store(SecretKind kind, const wxString& name, const wxString& secret, Reply reply) override;
    void Remove(SecretKind kind, const wxString& name, Reply reply) override;

    // Requests asked and not yet answered on the owner thread.
    size_t PendingRequests() const { return m_pending; }

private:
    enum class Verb
    {
        Lookup,
        Store,
        Remove,
    };
    enum class Problem
    {
        None,
        NoService,
        NoDefaultCollection,
        Locked,
    };
    // What the worker takes: plain UTF-8 bytes, no toolkit strings.
    struct Request
    {
        Verb verb;
        SecretKind kind;
        std::string name;
        std::string secret;
        std::string label;
        Reply reply;
    };
    // What it gives back; the owner thread turns it into words.
    struct Result
    {
        SecretAnswer::Outcome outcome = SecretAnswer::Outcome::NoKeyring;
        Problem problem = Problem::NoService;
        std::string secret;
    };

    void Ask(Verb verb, SecretKind kind, const wxString& name, const wxString& secret, Reply reply);
    void Work();
    Result Carry(const Request& request) const;
    void Answered(const Result& result, const Reply& reply);
    static wxString Reason(Problem problem);

    // Whether the session has a message bus we may use (decided once, on
    // the owner thread, before the worker starts).
    bool m_busThere = false;
    // Owner thread only.
    Availability m_availability = Availability::Unknown;
    wxString m_problem;
    size_t m_pending = 0;
    // The answers are queued here; it lives on the owner thread.
    wxEvtHandler m_answers;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_requests; // guarded by m_mutex
    bool m_stopping = false;        // guarded by m_mutex
    GCancellable* m_cancel = nullptr;
    std::thread m_worker;
};
