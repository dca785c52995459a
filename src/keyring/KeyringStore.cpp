/*
 * Runs each keyring request on a private worker thread and hands its answer back to the owner
 * thread. Lookup, Store and Remove go through Ask, which turns the request into UTF-8 bytes and
 * queues it under m_mutex; Work pops requests one at a time, Carry makes the libsecret calls, and
 * CallAfter on m_answers brings the Result back, where Answered updates the availability and
 * reason and calls the reply. m_busThere is decided before the worker starts, and m_cancel is
 * shared by every call, so cancelling it in the destructor releases any call the worker is waiting
 * in.
 */
#include "keyring/KeyringStore.h"

#include <libsecret/secret.h>

#include <wx/intl.h>

#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

const SecretSchema* Schema()
{
    // The schema names two string attributes; the entry with a null name ends the list, and the
    // trailing zeros leave the reserved fields empty.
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

// The value of the "kind" attribute: "proxy" for the proxy password, "account" for any other kind.
const char* KindValue(SecretKind kind)
{
    return kind == SecretKind::ProxyPassword ? "proxy" : "account";
}

// Frees the GError a call left behind when the holder goes out of scope, on every return path of
// Carry.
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

// Owns a search result: the list and a reference to each item in it are released together.
struct ItemList
{
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The session's message bus as the keyring library would find it: the
// address in the environment, or the bus of the user's runtime folder.
// Without either the library would start one of its own (dbus-launch),
// which we never want.
bool SessionBusThere()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    struct stat info;
    const std::string socket = std::string(runtime) + "/bus";
    // Only a socket counts; a plain file or folder named "bus" is no bus.
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The collection's lock, asked now (the library's copy of the property may
// be old).
bool CollectionLocked(SecretCollection* collection, GCancellable* cancel)
{
    ErrorHolder error;
    GVariant* reply = g_dbus_proxy_call_sync(G_DBUS_PROXY(collection), "org.freedesktop.DBus.Properties.Get",
                                             g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                                             G_DBUS_CALL_FLAGS_NONE, -1, cancel, &error.error);
    // A failed call counts as locked, so Store reports Locked and writes nothing.
    if (!reply)
        return true;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Anything but a boolean true, including a missing value, counts as unlocked.
    const bool locked = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

} // namespace

KeyringStore::KeyringStore()
    : m_busThere(SessionBusThere()), m_cancel(g_cancellable_new())
{
    m_worker = std::thread([this] { Work(); });
}

KeyringStore::~KeyringStore()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Queued requests are dropped; the worker sees m_stopping before it takes another one, and
        // returns.
        m_requests.clear();
    }
    // The request under way returns at once, answered or not.
    g_cancellable_cancel(m_cancel);
    m_wake.notify_all();
    m_worker.join();
    // Released only after join, because the worker may still be passing m_cancel to a libsecret
    // call until it returns.
    g_object_unref(m_cancel);
}

void KeyringStore::Lookup(SecretKind kind, const wxString& name, Reply reply)
{
    Ask(Verb::Lookup, kind, name, wxString(), std::move(reply));
}

void KeyringStore::Store(SecretKind kind, const wxString& name, const wxString& secret, Reply reply)
{
    Ask(Verb::Store, kind, name, secret, std::move(reply));
}

void KeyringStore::Remove(SecretKind kind, const wxString& name, Reply reply)
{
    Ask(Verb::Remove, kind, name, wxString(), std::move(reply));
}

void KeyringStore::Ask(Verb verb, SecretKind kind, const wxString& name, const wxString& secret, Reply reply)
{
    // The label is the item's display name in the keyring; the proxy password carries no account
    // address in it.
    const wxString label = kind == SecretKind::ProxyPassword ? wxString(wxT("Wrenlix proxy password"))
                                                             : wxString::Format(wxT("Wrenlix password for %s"), name);
    Request request{verb,
                    kind,
                    std::string(name.utf8_str()),
                    std::string(secret.utf8_str()),
                    std::string(label.utf8_str()),
                    std::move(reply)};
    // Counted here on the owner thread and uncounted in Answered, so PendingRequests needs no
    // lock.
    ++m_pending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    m_wake.notify_one();
}

void KeyringStore::Work()
{
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_requests.empty(); });
            if (m_stopping)
                return;
            request = std::move(m_requests.front());
            m_requests.pop_front();
        }
        // No lock is held while the keyring is asked.
        Result result = Carry(request);
        // The result and the reply move into the posted call, which runs Answered on the thread
        // that owns m_answers.
        m_answers.CallAfter([this, result = std::move(result), reply = std::move(request.reply)] {
            Answered(result, reply);
        });
    }
}

KeyringStore::Result KeyringStore::Carry(const Request& request) const
{
    Result result;
    // Without a bus the default Result stands: no keyring, problem NoService.
    if (!m_busThere)
        return result;
    ErrorHolder serviceError;
    GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_NONE, m_cancel, &serviceError.error));
    if (!service)
        return result;

    if (request.verb == Verb::Store) {
        ErrorHolder aliasError;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, m_cancel, &aliasError.error));
        if (!collection) {
            // A null collection with no error means the service answered but has no default alias.
            result.problem = aliasError.error ? Problem::NoService : Problem::NoDefaultCollection;
            return result;
        }
        if (CollectionLocked(collection.get(), m_cancel)) {
            result.problem = Problem::Locked;
            return result;
        }
        ErrorHolder error;
        // Stores under the schema's two attributes in the default collection; a failure keeps the
        // default Result, so it reads as no keyring.
        if (!secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, request.label.c_str(),
                                        request.secret.c_str(), m_cancel, &error.error, "kind",
                                        KindValue(request.kind), "account", request.name.c_str(), nullptr))
            return result;
        result.outcome = SecretAnswer::Outcome::Done;
        result.problem = Problem::None;
        return result;
    }

    // Lookup and Remove find the items without unlocking anything: a
    // locked one is a locked keyring.
    GHashTable* attributes =
        secret_attributes_build(Schema(), "kind", KindValue(request.kind), "account", request.name.c_str(), nullptr);
    ErrorHolder searchError;
    ItemList found;
    // SECRET_SEARCH_ALL returns every matching item, not just the first; only Lookup loads the
    // secrets.
    const int flags = SECRET_SEARCH_ALL | (request.verb == Verb::Lookup ? SECRET_SEARCH_LOAD_SECRETS : 0);
    found.items = secret_service_search_sync(service.get(), Schema(), attributes, static_cast<SecretSearchFlags>(flags),
                                             m_cancel, &searchError.error);
    g_hash_table_unref(attributes);
    if (searchError.error)
        return result;
    // Any locked match makes the whole answer Locked, even for Remove, so nothing is deleted from
    // a partly locked set.
    for (GList* at = found.items; at; at = at->next) {
        if (secret_item_get_locked(SECRET_ITEM(at->data))) {
            result.problem = Problem::Locked;
            return result;
        }
    }
    result.problem = Problem::None;
    if (request.verb == Verb::Lookup) {
        result.outcome = SecretAnswer::Outcome::NotFound;
        // No match is an answer, NotFound, with no problem; a match without a value or without
        // text reads the same.
        if (!found.items)
            return result;
        SecretValue* value = secret_item_get_secret(SECRET_ITEM(found.items->data));
        if (!value)
            return result;
        const gchar* text = secret_value_get_text(value);
        if (text) {
            result.secret = text;
            result.outcome = SecretAnswer::Outcome::Done;
        }
        secret_value_unref(value);
        return result;
    }
    // Every match is deleted; the first failure stops the loop and reports NoService, leaving
    // earlier deletions done. With no matches Remove still answers Done.
    for (GList* at = found.items; at; at = at->next) {
        ErrorHolder error;
        if (!secret_item_delete_sync(SECRET_ITEM(at->data), m_cancel, &error.error)) {
            result.outcome = SecretAnswer::Outcome::NoKeyring;
            result.problem = Problem::NoService;
            return result;
        }
    }
    result.outcome = SecretAnswer::Outcome::Done;
    return result;
}

void KeyringStore::Answered(const Result& result, const Reply& reply)
{
    // Availability and the reason follow the latest answer: an answered request clears the reason,
    // any other sets it from the problem.
    --m_pending;
    SecretAnswer answer;
    answer.outcome = result.outcome;
    if (answer.KeyringAnswered()) {
        answer.secret = wxString::FromUTF8(result.secret.c_str());
        m_availability = Availability::Answers;
        m_problem.clear();
    } else {
        answer.problem = Reason(result.problem);
        m_availability = Availability::NoAnswer;
        m_problem = answer.problem;
    }
    // An empty reply is allowed; the state is updated all the same.
    if (reply)
        reply(answer);
}

// The owner-thread words for each Problem; None gives an empty reason.
wxString KeyringStore::Reason(Problem problem)
{
    switch (problem) {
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
