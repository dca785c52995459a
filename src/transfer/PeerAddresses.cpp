/*
 * Filters the addresses a peer announces. Each space-separated item is parsed as dotted IPv4 with
 * inet_pton and kept, as text, only when IsUsablePeerAddress accepts it. Kept strings can be
 * turned back into host-order values to compare with a connection's source.
 */
#include "transfer/PeerAddresses.h"

#include <arpa/inet.h>
#include <sstream>

namespace {

bool ParseDotted(const std::string& text, uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    // Host byte order, so the first octet is the top byte that IsUsablePeerAddress tests.
    address = ntohl(parsed.s_addr);
    return true;
}

} // namespace

bool IsUsablePeerAddress(uint32_t address, bool allowLoopback)
{
    const uint32_t first = address >> 24;
    if (first == 0)
        return false; // unspecified, "this network"
    if (first == 127)
        return allowLoopback;
    if (first >= 224 && first <= 239)
        return false; // multicast
    return address != 0xFFFFFFFFu; // limited broadcast
}

std::vector<std::string> SelectPeerAddresses(const std::string& announced, bool allowLoopback)
{
    std::vector<std::string> selected;
    std::istringstream list(announced);
    std::string item;
    // Reading stops once kMaxPeerAddresses are kept; items past them are never parsed.
    while (selected.size() < kMaxPeerAddresses && list >> item) {
        uint32_t address = 0;
        if (ParseDotted(item, address) && IsUsablePeerAddress(address, allowLoopback))
            selected.push_back(item);
    }
    return selected;
}

std::vector<uint32_t> PeerAddressValues(const std::vector<std::string>& addresses)
{
    std::vector<uint32_t> values;
    for (const std::string& text : addresses) {
        uint32_t address = 0;
        if (ParseDotted(text, address))
            values.push_back(address);
    }
    return values;
}
