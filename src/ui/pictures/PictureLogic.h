#pragma once
// Which display picture each place shows, apart from the windows: the
// stored picture of a contact once the engine checked it, the user's own,
// the pictures of a conversation tab, and the sizes they are drawn at.
// The windows decode and scale the files (PictureImages.h); an empty path
// everywhere means the default picture.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class MsnContact;
class MsnMessenger;

namespace picture {

// The sides, in pixels, a picture is drawn at: the conversation tab's (and
// the user's own picture as sent), the contact panel's, the contact card's,
// and the contact list's.
constexpr int kLargeSide = 96;
constexpr int kPanelSide = 48;
constexpr int kCardSide = 64;
constexpr int kListSide = 20;
// The user's picture file is at most this large.
constexpr size_t kMaxOwnPictureBytes = 1024 * 1024;

// The name a picture's decoded copies are kept under: the 40 hexadecimal
// digits of its SHA-1, empty when the contact announces none.
wxString PictureKey(const MsnContact& contact);
// Where the contact's announced picture is stored, once fetched and
// checked; empty while there is none (the default picture shows).
wxString ContactPicturePath(const MsnMessenger& engine, const MsnContact& contact);
wxString ContactPicturePath(const MsnMessenger& engine, const wxString& address);
// The user's own picture, and the name of its decoded copies; empty for
// none.
wxString OwnPicturePath(const MsnMessenger& engine);
wxString OwnPictureKey(const MsnMessenger& engine);
// Its bytes (PNG); empty for none.
std::vector<uint8_t> ReadOwnPicture(const MsnMessenger& engine);
// The user's new picture (96×96 PNG bytes) handed to the engine, which
// keeps and announces it; the sentence why it did not take it, else empty.
// Or none any more.
wxString SetOwnPicture(MsnMessenger& engine, const std::vector<uint8_t>& png);
void RemoveOwnPicture(MsnMessenger& engine);

// What a conversation tab shows beside the transcript: the partner's
// picture (in a group conversation the one who wrote last, at first the
// first partner) and, in a one-to-one conversation, the user's own below it.
struct TabPictures
{
    wxString partner; // address; empty when nobody is in the conversation
    bool own = false;
};
TabPictures PicturesOfConversation(const std::vector<wxString>& participants, const wxString& lastSender);

} // namespace picture
