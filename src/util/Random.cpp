#include "util/Random.h"

#include <climits>
#include <cstdlib>

#include <openssl/rand.h>

void RandomBytes(uint8_t* out, size_t count)
{
    while (count > 0) {
        const int chunk = count > size_t(INT_MAX) ? INT_MAX : int(count);
        // Fails only when the operating system cannot seed the generator;
        // carrying on would hand out guessable nonces.
        if (RAND_bytes(out, chunk) != 1)
            std::abort();
        out += chunk;
        count -= size_t(chunk);
    }
}

uint32_t RandomUint32()
{
    uint8_t bytes[4];
    RandomBytes(bytes, sizeof bytes);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

uint32_t RandomInRange(uint32_t low, uint32_t high)
{
    const uint64_t span = uint64_t(high) - low + 1;
    // Draws at or above the largest multiple of `span` are redrawn, so every
    // value in the range is equally likely.
    const uint64_t limit = (uint64_t(1) << 32) / span * span;
    for (;;) {
        const uint64_t draw = RandomUint32();
        if (draw < limit)
            return low + uint32_t(draw % span);
    }
}
