/*
 * Keeps one process-wide map from lower-cased address to owner, created on first use and guarded
 * by its own mutex. Claim, Release and FindOwner each hold the lock for their whole body, and
 * ReleaseLocked expects the caller to hold it already.
 */
#include "engine/AccountClaims.h"

#include <map>
#include <mutex>

namespace {

struct Table
{
    std::mutex lock;
    std::map<wxString, const void*> owners; // lower-case address -> owner
};

Table& Claims()
{
    static Table table;
    return table;
}

void ReleaseLocked(Table& table, const void* owner)
{
    // The owner is a map value, not a key, so every entry is scanned; erase returns the next
    // iterator, so no entry is skipped.
    for (auto it = table.owners.begin(); it != table.owners.end();) {
        if (it->second == owner)
            it = table.owners.erase(it);
        else
            ++it;
    }
}

} // namespace

bool AccountClaims::Claim(const wxString& address, const void* owner)
{
    Table& table = Claims();
    std::lock_guard<std::mutex> guard(table.lock);
    const wxString key = address.Lower();
    const auto found = table.owners.find(key);
    // Claiming an address the owner already holds succeeds: its entries are removed and the
    // address is added again.
    if (found != table.owners.end() && found->second != owner)
        return false;
    ReleaseLocked(table, owner);
    // After this step the owner holds exactly one address.
    table.owners[key] = owner;
    return true;
}

void AccountClaims::Release(const void* owner)
{
    Table& table = Claims();
    std::lock_guard<std::mutex> guard(table.lock);
    ReleaseLocked(table, owner);
}

const void* AccountClaims::FindOwner(const wxString& address)
{
    Table& table = Claims();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.owners.find(address.Lower());
    return found == table.owners.end() ? nullptr : found->second;
}
