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
#include "PacketDrain.h"
#include "net/GatewayResponse.h"

namespace
{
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
    PacketOutcome split;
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
        DrainPackets(perResponse, split);
    }

    PacketReader wholeStream;
    PacketOutcome whole;
    wholeStream.Feed(reinterpret_cast<const uint8_t*>(joined.data()), joined.size());
    DrainPackets(wholeStream, whole);
    FUZZ_CHECK(whole.error == split.error);
    if (!whole.error)
        FUZZ_CHECK(whole.packets == split.packets);
    return 0;
}
