#pragma once
// Display pictures fetched from contacts, shared by every account: one file
// per picture in a private folder (0700, files 0600), named by the 40
// lowercase hexadecimal digits of the SHA-1 of its bytes and by nothing
// else, so no name from the network ever reaches the file system. What is
// read back is checked again by the caller before use.
//
// The cache is bounded (kMaxPictures files, kMaxBytes in all): each store
// makes room by removing the pictures used least recently (a lookup that
// finds a picture counts as a use), except those the caller names as still
// needed (the pictures of the contacts on the current list).
//
// Thread: any; each call stands alone.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include <wx/string.h>

class PictureCache
{
public:
    static constexpr size_t kMaxPictures = 5000;
    static constexpr uint64_t kMaxBytes = 200ull * 1024 * 1024;

    struct Limits
    {
        size_t pictures = kMaxPictures;
        uint64_t bytes = kMaxBytes;
    };

    explicit PictureCache(const wxString& folder);
    PictureCache(const wxString& folder, Limits limits);

    const wxString& GetFolder() const { return m_folder; }

    // 40 lowercase hexadecimal digits.
    static bool IsValidName(const wxString& sha1Hex);

    // The stored picture's path; empty when it is not stored or the name
    // is not valid. Finding a picture marks it as used now.
    wxString Find(const wxString& sha1Hex) const;
    // The stored bytes, when there are at most `maxBytes` of them.
    bool Load(const wxString& sha1Hex, size_t maxBytes, std::vector<uint8_t>& data) const;
    // Stores the bytes (replacing a stored copy) and returns the path;
    // empty when the name is not valid or the file cannot be written. Then
    // makes the cache fit its limits, never removing the new picture or
    // those named in `keep`.
    wxString Store(const wxString& sha1Hex, const std::vector<uint8_t>& data,
                   const std::set<wxString>& keep = std::set<wxString>());

private:
    wxString PathOf(const wxString& sha1Hex) const;
    void Trim(const std::set<wxString>& keep) const;

    wxString m_folder;
    Limits m_limits;
};
