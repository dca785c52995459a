#pragma once
// The SecretStore of the desktop's keyring, through libsecret: each secret
// is an item of the schema "org.wrenlix.Password" with the attributes
// "kind" ("account" or "proxy") and "account" (the account address; empty
// for the proxy), in the default collection.
//
// Whether a keyring answers is asked once, when the store is made: the
// session's message bus must be there, the Secret Service on it, and its
// default collection unlocked (nothing here ever brings up an unlock
// prompt). Without that, nothing is stored and UnavailableReason says why.
//
// Thread: the owner thread.
#include "settings/SecretStore.h"

class KeyringStore : public SecretStore
{
public:
    KeyringStore();

    bool IsAvailable() const override { return m_available; }
    wxString UnavailableReason() const override;
    bool Store(SecretKind kind, const wxString& name, const wxString& secret) override;
    bool Lookup(SecretKind kind, const wxString& name, wxString& secret) const override;
    bool Remove(SecretKind kind, const wxString& name) override;

private:
    enum class Problem
    {
        None,
        NoService,
        NoDefaultCollection,
        Locked,
    };

    Problem m_problem = Problem::None;
    bool m_available = false;
};
