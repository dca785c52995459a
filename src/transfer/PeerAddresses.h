#pragma once
// Which of the addresses a peer announces for a direct connection this side
// will connect to, or accept connections from. The list comes from the
// peer, so it is bounded and may not aim this side at itself or at a
// group of hosts: loopback, multicast, broadcast and unspecified ("this
// network") addresses are refused. Loopback can be allowed for tests that
// run both ends on one machine.
//
// Thread: any.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// At most this many announced addresses are used.
constexpr size_t kMaxPeerAddresses = 4;

// The usable dotted IPv4 addresses of the space-separated `announced`
// list, in order, at most kMaxPeerAddresses of them. Names and anything
// else that is not a dotted address are skipped.
std::vector<std::string> SelectPeerAddresses(const std::string& announced, bool allowLoopback);

// Whether the address (host byte order) may be a peer's.
bool IsUsablePeerAddress(uint32_t address, bool allowLoopback);

// The same addresses in host byte order, for comparing with a
// connection's source.
std::vector<uint32_t> PeerAddressValues(const std::vector<std::string>& addresses);
