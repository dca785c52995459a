#pragma once
// The program's one source of random numbers: GUIDs, P2P identifiers,
// transfer session ids and the nonce that a direct connection's peer must
// echo. All of them come from OpenSSL's generator, which the operating
// system seeds, so none can be predicted from earlier ones or from the time.
//
// Thread: any.

#include <cstddef>
#include <cstdint>

// Fills `out` with `count` random bytes.
void RandomBytes(uint8_t* out, size_t count);
uint32_t RandomUint32();
// Uniform in low .. high, both included (low <= high).
uint32_t RandomInRange(uint32_t low, uint32_t high);
