/*
 * Helpers shared by libcurl users: a once-only global set-up, write callbacks that either collect
 * a response part up to a limit or drop it, an abort-on-stop progress callback, and ASCII text for
 * options.
 */
#include "net/CurlSupport.h"

#include <curl/curl.h>

#include <mutex>

void EnsureCurlInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t CurlSinkWrite(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<CurlSink*>(target);
    const size_t length = size * count;
    // Returning 0, which differs from length, makes libcurl abort the transfer; e.g. limit 10, 8
    // held, 4 arriving: 12 > 10, so nothing is appended.
    if (sink->bytes.size() + length > sink->limit) {
        sink->overflowed = true;
        return 0;
    }
    sink->bytes.append(data, length);
    return length;
}

size_t CurlDiscardWrite(char*, size_t size, size_t count, void*)
{
    return size * count;
}

int CurlAbortWhenStopped(void* stopFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* stop = static_cast<const std::atomic<bool>*>(stopFlag);
    return stop && stop->load() ? 1 : 0;
}

std::string ToAsciiForCurl(const wxString& text)
{
    std::string result;
    result.reserve(text.length());
    for (wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        result.push_back(value < 128 ? static_cast<char>(value) : '_');
    }
    return result;
}
