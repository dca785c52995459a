#pragma once
// Shared set-up for the fuzz targets: wxWidgets' base layer is brought up
// once, and standard output (where some decoders report malformed input)
// is silenced so the fuzzer is not slowed down by it. libFuzzer itself
// reports on standard error.

#include <cstdio>
#include <cstdlib>

#include <wx/init.h>
#include <wx/log.h>

inline void InitialiseFuzzTarget()
{
    static wxInitializer initializer;
    if (!initializer.IsOk())
        std::abort();
    wxLog::EnableLogging(false);
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
}

// Stops the run with a crash libFuzzer records, for broken invariants.
#define FUZZ_CHECK(condition)       \
    do {                            \
        if (!(condition))           \
            __builtin_trap();       \
    } while (0)
