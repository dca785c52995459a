#pragma once
// Shared set-up for the fuzz targets: wxWidgets' base layer is brought up
// once, and standard output (where some decoders report malformed input)
// is silenced so the fuzzer is not slowed down by it. libFuzzer itself
// reports on standard error.

#include <cstdio>
#include <cstdlib>

#include <wx/debug.h>
#include <wx/init.h>
#include <wx/log.h>

// A toolkit assertion is a finding: it stops the run as a crash would
// (the default handler only reports it and carries on).
inline void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg)
{
    std::fprintf(stderr, "toolkit assertion failed: %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                 line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                 static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

inline void InitialiseFuzzTarget()
{
    static wxInitializer initializer;
    if (!initializer.IsOk())
        std::abort();
    wxSetAssertHandler(AbortOnAssert);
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
