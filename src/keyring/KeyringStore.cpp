#include "keyring/KeyringStore.h"

#include <libsecret/secret.h>

#include <wx/intl.h>

#include <memory>
#include <string>

namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.wrenlix.Password",
        SECRET_SCHEMA_NONE,
        {
            {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

const char* KindValue(SecretKind kind)
{
    return kind == SecretKind::ProxyPassword ? "proxy" : "account";
}

struct ErrorHolder
{
    GError* error = nullptr;
    ~ErrorHolder()
    {
        if (error)
            g_error_free(error);
    }
};

template <typename T> struct ObjectUnref
{
    void operator()(T* object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref<T>>;

} // namespace

KeyringStore::KeyringStore()
{
    ErrorHolder error;
    GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error.error));
    if (!service) {
        m_problem = Problem::NoService;
        return;
    }
    ErrorHolder aliasError;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &aliasError.error));
    if (!collection) {
        m_problem = aliasError.error ? Problem::NoService : Problem::NoDefaultCollection;
        return;
    }
    if (secret_collection_get_locked(collection.get())) {
        m_problem = Problem::Locked;
        return;
    }
    m_available = true;
}

wxString KeyringStore::UnavailableReason() const
{
    switch (m_problem) {
    case Problem::None:
        return wxString();
    case Problem::NoService:
        return _("No keyring answers on this desktop, so no password can be remembered.");
    case Problem::NoDefaultCollection:
        return _("The desktop's keyring has no default collection, so no password can be remembered.");
    case Problem::Locked:
        return _("The desktop's keyring is locked, so no password can be remembered.");
    }
    return wxString();
}

bool KeyringStore::Store(SecretKind kind, const wxString& name, const wxString& secret)
{
    if (!m_available)
        return false;
    const std::string account(name.utf8_str());
    const std::string password(secret.utf8_str());
    const wxString label = kind == SecretKind::ProxyPassword
                               ? wxString(wxT("Wrenlix proxy password"))
                               : wxString::Format(wxT("Wrenlix password for %s"), name);
    ErrorHolder error;
    return secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.utf8_str(), password.c_str(),
                                      nullptr, &error.error, "kind", KindValue(kind), "account",
                                      account.c_str(), nullptr);
}

bool KeyringStore::Lookup(SecretKind kind, const wxString& name, wxString& secret) const
{
    if (!m_available)
        return false;
    const std::string account(name.utf8_str());
    ErrorHolder error;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error.error, "kind", KindValue(kind), "account",
                                               account.c_str(), nullptr);
    if (!found)
        return false;
    secret = wxString::FromUTF8(found);
    secret_password_free(found);
    return true;
}

bool KeyringStore::Remove(SecretKind kind, const wxString& name)
{
    if (!m_available)
        return false;
    const std::string account(name.utf8_str());
    ErrorHolder error;
    secret_password_clear_sync(Schema(), nullptr, &error.error, "kind", KindValue(kind), "account", account.c_str(),
                               nullptr);
    return error.error == nullptr;
}
