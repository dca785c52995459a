#pragma once
// Display pictures fetched from contacts, shared by every account: one file
// per picture in a private folder (0700, files 0600), named by the 40
// lowercase hexadecimal digits of the SHA-1 of its bytes and by nothing
// else, so no name from the network ever reaches the file system. What is
// read back is checked again by the caller before use.
//
// Thread: any; each call stands alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

class PictureCache
{
public:
    explicit PictureCache(const wxString& folder);

    const wxString& GetFolder() const { return m_folder; }

    // 40 lowercase hexadecimal digits.
    static bool IsValidName(const wxString& sha1Hex);

    // The stored picture's path; empty when it is not stored or the name
    // is not valid.
    wxString Find(const wxString& sha1Hex) const;
    // The stored bytes, when there are at most `maxBytes` of them.
    bool Load(const wxString& sha1Hex, size_t maxBytes, std::vector<uint8_t>& data) const;
    // Stores the bytes (replacing a stored copy) and returns the path;
    // empty when the name is not valid or the file cannot be written.
    wxString Store(const wxString& sha1Hex, const std::vector<uint8_t>& data);

private:
    wxString PathOf(const wxString& sha1Hex) const;

    wxString m_folder;
};
