#pragma once
// Small pieces shared by the libcurl users (gateway transport, Passport).
#include <curl/curl.h>
#include <wx/string.h>

#include <atomic>
#include <cstddef>
#include <string>

// libcurl's process-wide set-up, done once before the first handle.
// Thread: any.
void EnsureCurlInitialised();

// Destination for a response part with a size limit: bytes beyond `limit`
// make the write callback refuse them, which aborts the transfer.
struct CurlSink
{
    std::string bytes;
    size_t limit = 0;
    bool overflowed = false;
};

// CURLOPT_WRITEFUNCTION / CURLOPT_HEADERFUNCTION for a CurlSink.
size_t CurlSinkWrite(char* data, size_t size, size_t count, void* sink);
// CURLOPT_WRITEFUNCTION that throws the bytes away.
size_t CurlDiscardWrite(char* data, size_t size, size_t count, void* unused);
// CURLOPT_XFERINFOFUNCTION: aborts once the std::atomic<bool> it is given
// (may be null) turns true.
int CurlAbortWhenStopped(void* stopFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// Text for libcurl options: one byte per character, characters outside
// ASCII replaced by '_' (host names, URLs).
std::string ToAsciiForCurl(const wxString& text);
