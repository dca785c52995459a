/*
 * Checks how one incoming command line gives a packet's payload length, which command names carry
 * or deliver a payload, and which lengths the protocol limit admits. It then checks the byte
 * buffer: appending in two text encodings, appending to itself, and consuming from the front.
 */
#include <gtest/gtest.h>

#include "util/ByteBuffer.h"
#include "commands/CommandFactory.h"
#include "commands/MsnPacket.h"
#include "commands/ProtocolLimits.h"

TEST(MsnPacket, PayloadLengthOfCarryingCommands)
{
    const struct
    {
        const char* line;
        // For a carrying command this is the last field read as a number: 0 if it is not a number
        // or is missing, LLONG_MAX on overflow, and negatives kept. For any other command it is 0,
        // even with a trailing number.
        long long length;
        bool carries;
        // NOT, IPG, UBX and GCF carry a payload but are not delivered.
        bool delivered;
        // The limit admits 0 and 65536 but refuses 65537 and any negative.
        bool acceptable;
    } cases[] = {
        {"MSG a@b.c Name 133", 133, true, true, true},
        {"MSG Hotmail Hotmail 0", 0, true, true, true},
        {"MSG a b xyz", 0, true, true, true},
        {"MSG", 0, true, true, true},
        {"MSG a b -5", -5, true, true, false},
        {"MSG a b 65536", 65536, true, true, true},
        {"MSG a b 65537", 65537, true, true, false},
        {"MSG a b 99999999999999999999", LLONG_MAX, true, true, false},
        {"NOT 1234", 1234, true, false, true},
        {"IPG 20", 20, true, false, true},
        {"UBX a@b.c 1 55", 55, true, false, true},
        {"GCF 6 Shields.xml 500", 500, true, false, true},
        {"msg a b 12", 0, false, false, true},
        {"LST N=a 4", 0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        MsnPacket packet(CommandFactory::CreateIncoming(c.line));
        EXPECT_EQ(packet.GetPayloadLength(), c.length);
        EXPECT_EQ(CommandFactory::CommandCarriesPayload(packet.GetName()), c.carries);
        EXPECT_EQ(CommandFactory::IsPayloadDelivered(packet.GetName()), c.delivered);
        EXPECT_EQ(IsPayloadLengthAcceptable(packet.GetPayloadLength()), c.acceptable);
        // A packet built from the line alone has no payload yet, whatever length it announces.
        EXPECT_TRUE(packet.GetPayload().IsEmpty());
    }
}

TEST(ByteBuffer, AppendConsumeAndTextForms)
{
    ByteBuffer buffer;
    buffer.AppendUtf8(wxString::FromUTF8("VER 1\r\n\xc3\xa9"));
    buffer.AppendLatin1(wxString(L"\u00e9\u4e2d"));
    // AppendUtf8 stores é as two bytes; AppendLatin1 stores it as the single byte 0xE9 and turns
    // the character outside Latin-1 into '?'.
    EXPECT_EQ(buffer.ToStdString(), "VER 1\r\n\xc3\xa9\xe9?");

    buffer.Consume(7);
    EXPECT_EQ(buffer.GetLength(), 4u);
    EXPECT_EQ(buffer[0], 0xc3);

    buffer.Append(buffer); // appending itself doubles the content
    EXPECT_EQ(buffer.ToStdString(), "\xc3\xa9\xe9?\xc3\xa9\xe9?");

    // Consuming more than the length empties the buffer rather than failing.
    buffer.Consume(100);
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(ByteBuffer, ConsumingLineByLineKeepsTheRest)
{
    ByteBuffer buffer;
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        const std::string line = "LINE " + std::to_string(i) + "\r\n";
        buffer.Append(line);
        expected += line;
    }
    size_t consumed = 0;
    while (!buffer.IsEmpty()) {
        const std::string rest = buffer.ToStdString();
        ASSERT_EQ(rest, expected.substr(consumed));
        // Includes the "\r\n", so each pass removes exactly one line.
        const size_t lineLength = rest.find('\n') + 1;
        buffer.Consume(lineLength);
        consumed += lineLength;
    }
    EXPECT_EQ(consumed, expected.size());
}
