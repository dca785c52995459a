// The message factory: picks the message class from a payload's
// Content-Type header and lets it parse the whole payload.
#include <cstring>

#include "messages/ControlMessage.h"
#include "messages/DatacastMessage.h"
#include "messages/InstantMessage.h"
#include "messages/InviteMessage.h"
#include "messages/MsnMessage.h"
#include "messages/P2PMessage.h"
#include "messages/ProfileMessage.h"
#include "util/TextEncoding.h"

namespace {

// Length of the header block: up to and including the line feed that
// closes it (an LF whose previous significant byte was an LF; CR does not
// count), or the whole payload when there is none.
size_t HeaderBlockLength(const uint8_t* bytes, size_t length)
{
    bool afterLineFeed = false;
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\n') {
            if (afterLineFeed)
                return i + 1;
            afterLineFeed = true;
        } else if (bytes[i] != '\r') {
            afterLineFeed = false;
        }
    }
    return length;
}

// First occurrence of `needle` at or after `from`; `length` when absent.
size_t Find(const uint8_t* bytes, size_t length, size_t from, const char* needle)
{
    const size_t needleLength = std::strlen(needle);
    for (size_t i = from; i + needleLength <= length; ++i)
        if (std::memcmp(bytes + i, needle, needleLength) == 0)
            return i;
    return length;
}

using MessageCreator = std::unique_ptr<MsnMessage> (*)();

template <typename T>
std::unique_ptr<MsnMessage> Create()
{
    return std::make_unique<T>();
}

struct KnownType
{
    const char* contentType;
    MessageCreator create;
};

const KnownType kKnownTypes[] = {
    {ProfileMessage::kContentType, &Create<ProfileMessage>},
    {ControlMessage::kContentType, &Create<ControlMessage>},
    {DatacastMessage::kContentType, &Create<DatacastMessage>},
    {InstantMessage::kContentType, &Create<InstantMessage>},
    {InviteMessage::kContentType, &Create<InviteMessage>},
    {P2PMessage::kContentType, &Create<P2PMessage>},
};

} // namespace

wxString MsnMessage::FindContentType(const uint8_t* bytes, size_t length)
{
    static const char kMarker[] = "Content-Type: ";
    const size_t headerLength = HeaderBlockLength(bytes, length);
    const size_t marker = Find(bytes, headerLength, 0, kMarker);
    if (marker == headerLength)
        return wxString();
    const size_t valueStart = marker + std::strlen(kMarker);
    const size_t valueEnd = Find(bytes, headerLength, valueStart, "\r\n");
    wxString type = FromUtf8(bytes + valueStart, valueEnd - valueStart);
    type.Trim(true);
    type.Trim(false);
    return type.BeforeFirst(';');
}

std::unique_ptr<MsnMessage> MsnMessage::FromPayload(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr)
        return nullptr;
    const wxString contentType = FindContentType(bytes, length);
    for (const KnownType& known : kKnownTypes) {
        if (contentType == known.contentType) {
            std::unique_ptr<MsnMessage> message = known.create();
            if (!message->Parse(bytes, length))
                return nullptr;
            return message;
        }
    }
    return nullptr;
}
