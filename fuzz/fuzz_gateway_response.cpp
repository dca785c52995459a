// A run of HTTP gateway responses: each header block (session id, gateway
// host, close mark) and each body, the bodies going through one stream
// cutter the way the transport feeds them, so a line or payload may start
// in one response and end in a later one. Input layout: header, NUL, body,
// NUL, header, NUL, body, ...
//
// Checked: header values are safe to put into a URL, and the packets of the
// run are exactly those of its bodies joined into one stream.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/GatewayResponse.h"
#include "net/PacketReader.h"
#include "protocol/MsnCommand.h"
#include "protocol/MsnPacket.h"

namespace
{
struct Outcome
{
    std::vector<std::string> packets;
    bool error = false;
};

void Drain(PacketReader& reader, Outcome& out)
{
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = reader.Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return;
        if (result == PacketReader::Result::Error) {
            out.error = true;
            return;
        }
        FUZZ_CHECK(packet != nullptr);
        std::string text(packet->GetCommand()->ToLine().utf8_str());
        text += '|';
        text += packet->GetPayload().ToStdString();
        out.packets.push_back(text);
    }
}

void CheckHeaders(const std::string& headers)
{
    const GatewayHeaderFields fields = ParseGatewayHeaders(headers);
    // A host that goes into a URL holds only host-name characters.
    for (wxUniChar c : fields.gatewayHost) {
        const wxUint32 v = c.GetValue();
        FUZZ_CHECK((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '.'
                   || v == '-');
    }
    for (wxUniChar c : fields.sessionId)
        FUZZ_CHECK(c.GetValue() > 0x20 && c.GetValue() < 0x7f);
    if (fields.sessionClosed)
        FUZZ_CHECK(headers.find("Session=close") != std::string::npos);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = (InitialiseFuzzTarget(), true);
    (void)initialised;

    std::vector<std::string> parts;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (;;) {
        const void* nul = std::memchr(text + start, 0, size - start);
        const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
        parts.emplace_back(text + start, end - start);
        if (!nul)
            break;
        start = end + 1;
    }

    PacketReader perResponse;
    Outcome split;
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i % 2 == 0) {
            CheckHeaders(parts[i]);
            continue;
        }
        joined += parts[i];
        if (split.error)
            continue;
        perResponse.Feed(reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size());
        Drain(perResponse, split);
    }

    PacketReader wholeStream;
    Outcome whole;
    wholeStream.Feed(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
    Drain(wholeStream, whole);
    FUZZ_CHECK(whole.error == split.error);
    if (!whole.error)
        FUZZ_CHECK(whole.packets == split.packets);
    return 0;
}
