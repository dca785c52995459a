// One HTTP gateway response: the header block (session id and gateway host)
// and the body, which goes through the stream cutter the way the transport
// feeds it. Input layout: header bytes, a NUL, body bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "net/GatewayResponse.h"
#include "net/PacketReader.h"
#include "protocol/MsnPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = (InitialiseFuzzTarget(), true);
    (void)initialised;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t headerLength = split ? static_cast<size_t>(split - data) : size;
    const std::string headers(reinterpret_cast<const char*>(data), headerLength);

    const GatewayHeaderFields fields = ParseGatewayHeaders(headers);
    // A host that goes into a URL holds only host-name characters.
    for (wxUniChar c : fields.gatewayHost) {
        const wxUint32 v = c.GetValue();
        FUZZ_CHECK((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '.'
                   || v == '-');
    }
    for (wxUniChar c : fields.sessionId)
        FUZZ_CHECK(c.GetValue() > 0x20 && c.GetValue() < 0x7f);

    if (split) {
        PacketReader reader;
        reader.Feed(split + 1, size - headerLength - 1);
        std::unique_ptr<MsnPacket> packet;
        while (reader.Next(packet) == PacketReader::Result::Packet)
            FUZZ_CHECK(packet != nullptr);
    }
    return 0;
}
