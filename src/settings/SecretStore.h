#pragma once
// Where passwords are kept: the desktop's keyring (the Secret Service),
// never a file. Declared here, below everything that needs a password kept,
// and implemented by a layer that may link the keyring library
// (keyring/KeyringStore). Each secret is found by its kind and a name: the
// account address for an account's sign-in password, empty for the one
// proxy password of the program.
//
// Thread: the owner thread (the GUI thread, the CLI's main loop); the
// calls may wait for the keyring's answer.
#include <wx/string.h>

enum class SecretKind
{
    AccountPassword,
    ProxyPassword,
};

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Whether a keyring answers. When none does, nothing can be stored and
    // UnavailableReason says why (a whole sentence, translated).
    virtual bool IsAvailable() const = 0;
    virtual wxString UnavailableReason() const = 0;

    // Each returns false when the keyring did not do it.
    virtual bool Store(SecretKind kind, const wxString& name, const wxString& secret) = 0;
    // False when nothing is stored under the name (or no keyring answers).
    virtual bool Lookup(SecretKind kind, const wxString& name, wxString& secret) const = 0;
    // True when nothing is stored under the name afterwards.
    virtual bool Remove(SecretKind kind, const wxString& name) = 0;
};
