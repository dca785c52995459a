#pragma once
// Where passwords are kept: the desktop's keyring (the Secret Service),
// never a file. Declared here, below everything that needs a password kept,
// and implemented by a layer that may link the keyring library
// (keyring/KeyringStore). Each secret is found by its kind and a name: the
// account address for an account's sign-in password, empty for the one
// proxy password of the program.
//
// A keyring may take its time or never answer (a prompt, a bus that hangs),
// so every request returns at once: it is carried out in the background,
// in the order asked, and its answer is handed to the owner thread later,
// never within the request. Whether a keyring answers is learnt anew from
// each answer: one locked now may be open later, and the reverse.
//
// Thread: the owner thread (the GUI thread, the CLI's main loop), for the
// requests and the answers.
#include <wx/string.h>

#include <functional>
#include <memory>
#include <utility>

enum class SecretKind
{
    AccountPassword,
    ProxyPassword,
};

struct SecretAnswer
{
    enum class Outcome
    {
        Done,      // stored, found, or removed
        NotFound,  // the keyring answered: nothing is stored under the name
        NoKeyring, // no keyring answered, or it is locked; `problem` says why
    };
    Outcome outcome = Outcome::NoKeyring;
    // What Lookup found.
    wxString secret;
    // For NoKeyring: a whole sentence, translated.
    wxString problem;

    bool KeyringAnswered() const { return outcome != Outcome::NoKeyring; }
};

class SecretStore
{
public:
    using Reply = std::function<void(const SecretAnswer&)>;

    enum class Availability
    {
        Unknown, // nothing answered yet
        Answers,
        NoAnswer,
    };

    virtual ~SecretStore() = default;

    // What the latest answer showed (Unknown before the first), and for
    // NoAnswer why, as a whole translated sentence.
    virtual Availability GetAvailability() const = 0;
    virtual wxString UnavailableReason() const = 0;

    // Each `reply` runs later on the owner thread (may be empty); the
    // replies of a store that goes are dropped.
    virtual void Lookup(SecretKind kind, const wxString& name, Reply reply) = 0;
    virtual void Store(SecretKind kind, const wxString& name, const wxString& secret, Reply reply) = 0;
    // Done when nothing is stored under the name afterwards.
    virtual void Remove(SecretKind kind, const wxString& name, Reply reply) = 0;
};

// For an object that asks a SecretStore and may go before the answer: its
// replies run only while it exists. Owned by that object, used on the
// owner thread.
class SecretReplies
{
public:
    template <typename Call> SecretStore::Reply Guard(Call call) const
    {
        return [alive = std::weak_ptr<const char>(m_alive), call = std::move(call)](const SecretAnswer& answer) {
            if (alive.lock())
                call(answer);
        };
    }

private:
    std::shared_ptr<const char> m_alive = std::make_shared<const char>(0);
};
