/*
 * Turns the "Context" of a display-picture offer into an MsnObject and back, and answers the
 * application interface from it. CanTake and TakeOffer both go through ReadContext, which refuses
 * oversized text, bad Base64, unparsable text and objects of any other type. MakeContext writes
 * the object's XML with a trailing NUL in Base64, which ReadContext strips again. SamePicture
 * compares parsed fields, so differently written XML for one picture still matches.
 */
#include "transfer/DisplayPictureApplication.h"

#include <string>
#include <vector>

#include "messages/SLPEnvelope.h"
#include "transfer/TransferRecord.h"
#include "util/Base64.h"
#include "util/TextEncoding.h"

namespace {

// Base64 of the longest object text taken, its NUL and some slack for
// multi-byte characters.
constexpr size_t kMaxContextCharacters = 4 * ((kMaxMsnObjectText * 3 + 2) / 3) + 8;

} // namespace

std::optional<MsnObject> DisplayPictureApplication::ReadContext(const wxString& context)
{
    // Text longer than kMaxContextCharacters is refused before any decoding is done.
    if (context.empty() || context.length() > kMaxContextCharacters)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!Base64DecodeBytes(ToUtf8(context), bytes))
        return std::nullopt;
    // Every trailing zero byte is removed, so a Context with or without its terminating NUL parses
    // the same way.
    while (!bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    std::optional<MsnObject> object = ParseMsnObject(FromUtf8(bytes.data(), bytes.size()));
    if (!object || object->type != kMsnObjectPicture)
        return std::nullopt;
    return object;
}

wxString DisplayPictureApplication::MakeContext(const MsnObject& object)
{
    std::string text = ToUtf8(object.xml);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The NUL terminator is part of the encoded bytes.
    bytes.push_back(0);
    return wxString::FromUTF8(Base64EncodeBytes(bytes));
}

bool DisplayPictureApplication::SamePicture(const MsnObject& a, const MsnObject& b)
{
    // The creator is compared ignoring case; the XML text itself is never compared.
    return a.type == b.type && a.size == b.size && a.sha1d == b.sha1d && a.creator.CmpNoCase(b.creator) == 0;
}

bool DisplayPictureApplication::CanTake(const SLPEnvelope& offer) const
{
    return ReadContext(offer.GetField(wxT("Context"))).has_value();
}

void DisplayPictureApplication::TakeOffer(const SLPEnvelope& offer, TransferRecord& record) const
{
    // The Context is decoded a second time here; when it no longer decodes, the record is left
    // unchanged.
    if (std::optional<MsnObject> object = ReadContext(offer.GetField(wxT("Context")))) {
        record.picture = true;
        record.pictureObject = *object;
        record.totalSize = object->size;
    }
}

wxString DisplayPictureApplication::MakeContext(const TransferRecord& record) const
{
    return MakeContext(record.pictureObject);
}
