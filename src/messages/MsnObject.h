#pragma once
// The object ("msnobj") a contact announces with its presence to name its
// display picture: who made it, its size and kind, and the SHA-1 of its
// bytes. The announcement is read strictly and within fixed bounds; what
// does not pass is no object at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

// Object kinds (the "Type" attribute).
constexpr int kMsnObjectEmoticon = 2;
constexpr int kMsnObjectPicture = 3;

// Objects announced larger than this are not taken.
constexpr uint32_t kMaxMsnObjectSize = 1024 * 1024;
// Longest object text taken, URL-encoded as on the wire or decoded.
constexpr size_t kMaxMsnObjectText = 1024;

struct MsnObject
{
    wxString creator;
    uint32_t size = 0;
    int type = 0;
    wxString location;
    wxString friendly; // Base64, as announced; may be empty
    wxString sha1d;    // Base64 of the 20-byte SHA-1 of the data
    wxString sha1c;    // Base64 of the 20-byte checksum of the fields; may be empty
    wxString xml;      // the object's text exactly as announced

    // The SHA-1 of the data in 40 lowercase hexadecimal digits: the only
    // name a stored copy of the data ever gets.
    wxString Sha1dHex() const;
    // The 20 bytes of SHA1D.
    std::vector<uint8_t> Sha1dBytes() const;
};

// The XML text of an object: "<msnobj Creator=... Size=... .../>".
std::optional<MsnObject> ParseMsnObject(const wxString& xml);

// The presence parameter: URL-encoded XML. Empty or "0" is no object.
std::optional<MsnObject> ParseMsnObjectParameter(const wxString& parameter);

// The object of a display picture of ours: data's size and digests, the
// checksum over the fields, and its XML text.
MsnObject MakePictureObject(const wxString& creator, const std::vector<uint8_t>& data, const wxString& location);
