/*
 * Tests the P2P message: its 48-byte little-endian header, and switchboard framing inside a MIME
 * message with a 4-byte footer. It also covers direct framing with a length prefix and no footer,
 * and the builders for data, SLP carriers, acks and object data. Messages are built by the Make
 * functions, serialized, and read back through MsnMessage::FromPayload or ParseBody, which must
 * agree on what they accept. A parsed carrier has no SLP object until ParseSLP is called, and
 * Clone copies the header, SLP and payload deeply.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/P2PBuilders.h"
#include "messages/P2PMessage.h"
#include "messages/SLPBuilders.h"
#include "util/ByteBuffer.h"

namespace {

const std::string kMimeHead =
    "MIME-Version: 1.0\r\n"
    "Content-Type: application/x-msnmsgrp2p\r\n"
    "P2P-Dest: me@example.com\r\n"
    "\r\n";

// Every field gets distinct bytes, so the layout test can see each field's position and byte
// order.
P2PHeader SampleHeader()
{
    P2PHeader header;
    header.sessionId = 0x01020304;
    header.identifier = 0x05060708;
    header.offset = 0x1122334455667788ull;
    header.totalSize = 0x0000000280000000ull; // 10 GiB: beyond 32 bits
    header.length = 3;
    header.flags = kP2PFlagFileData;
    header.ackIdentifier = 0xA1A2A3A4;
    header.ackUniqueId = 0xB1B2B3B4;
    header.ackSize = 0xC1C2C3C4C5C6C7C8ull;
    return header;
}

// Serializes only the 48-byte header, with no MIME head, payload or footer.
std::string HeaderBytes(const P2PHeader& header)
{
    uint8_t bytes[P2PHeader::kSize];
    header.Write(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::unique_ptr<MsnMessage> FromText(const std::string& payload)
{
    return MsnMessage::FromPayload(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

// The cast assumes a P2P message; callers check GetKind or have fed P2P input.
const P2PMessage& AsP2P(const std::unique_ptr<MsnMessage>& message)
{
    return static_cast<const P2PMessage&>(*message);
}

} // namespace

TEST(P2PHeader, LittleEndianLayout)
{
    const std::string bytes = HeaderBytes(SampleHeader());
    // Fields in order with their byte widths: session 4, identifier 4, offset 8, total size 8,
    // length 4, flags 4, ack identifier 4, ack unique id 4, ack size 8, 48 bytes in all. Every
    // field is stored least significant byte first, and kP2PFlagFileData appears as 30 00 00 01.
    const std::vector<uint8_t> expected = {
        0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05,                 // session, identifier
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,                 // offset
        0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00,                 // total size
        0x03, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x01,                 // length, flags
        0xA4, 0xA3, 0xA2, 0xA1, 0xB4, 0xB3, 0xB2, 0xB1,                 // ack id, unique id
        0xC8, 0xC7, 0xC6, 0xC5, 0xC4, 0xC3, 0xC2, 0xC1,                 // ack size
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    P2PHeader read;
    EXPECT_TRUE(read.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(read, SampleHeader());
    // Read needs the full 48 bytes, and 47 fails.
    EXPECT_FALSE(read.Read(reinterpret_cast<const uint8_t*>(bytes.data()), 47));
}

TEST(P2PMessage, SwitchboardPayloadRoundTrip)
{
    // Offset and total size are above 32 bits, so the 64-bit fields must survive the round trip
    // unchanged.
    auto sent = MakeDataMessage("peer@example.com", 77, 1000, 0x100000000ull, 0x300000000ull,
                                reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(sent->GetAckMode(), "D");
    ByteBuffer buffer;
    sent->Serialize(buffer);
    const std::string bytes = buffer.ToStdString();
    const std::string head =
        "MIME-Version: 1.0\r\nContent-Type: application/x-msnmsgrp2p\r\nP2P-Dest: peer@example.com\r\n\r\n";
    // Switchboard form: the MIME head, the 48-byte header, 3 payload bytes, then a 4-byte footer
    // that is zero for plain data.
    ASSERT_EQ(bytes.size(), head.size() + 48 + 3 + 4);
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    EXPECT_EQ(bytes.substr(head.size() + 48, 3), "abc");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));

    // FromPayload picks the P2P kind from the bytes alone, and the destination comes back from the
    // P2P-Dest header.
    auto parsed = FromText(bytes);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->GetKind(), MessageKind::P2P);
    const P2PMessage& received = AsP2P(parsed);
    EXPECT_EQ(received.GetP2PHeader(), sent->GetP2PHeader());
    EXPECT_EQ(received.GetOffset(), 0x100000000ull);
    EXPECT_EQ(received.GetTotalSize(), 0x300000000ull);
    EXPECT_EQ(received.GetFlags(), uint32_t(kP2PFlagFileData));
    EXPECT_EQ(received.GetDestination(), "peer@example.com");
    EXPECT_EQ(received.GetPayload().ToStdString(), "abc");
}

TEST(P2PMessage, LengthFieldIsCheckedAgainstTheBytes)
{
    struct Case
    {
        const char* name;
        size_t bodyBytes;   // bytes after the MIME head
        uint32_t length;    // the header's claim
        bool accepted;
        size_t payload;
    };
    // bodyBytes counts header, payload and any footer. With length 0, a 52-byte body parses and
    // its last 4 bytes count as footer. A body of exactly 48 + length parses without a footer. A
    // body one byte short, or a length of 0xFFFFFFFF against 4 bytes, is refused rather than read
    // past the end.
    const Case cases[] = {
        {"length 0, footer ignored", 48 + 4, 0, true, 0},
        {"exact, no footer", 48 + 10, 10, true, 10},
        {"one byte short", 48 + 9, 10, false, 0},
        {"huge claim", 48 + 4, 0xFFFFFFFFu, false, 0},
        {"header cut short", 47, 0, false, 0},
        {"no body at all", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        P2PHeader header;
        header.length = c.length;
        // The 100 filler bytes always exceed what a case needs, so resize only ever truncates, to
        // at most 58 bytes here.
        std::string body = HeaderBytes(header) + std::string(100, 'x');
        body.resize(c.bodyBytes);
        auto parsed = FromText(kMimeHead + body);
        ASSERT_EQ(parsed != nullptr, c.accepted);
        if (parsed) {
            EXPECT_EQ(AsP2P(parsed).GetPayload().GetLength(), c.payload);
        }

        P2PMessage direct;
        // ParseBody reads a body without the MIME head. It must accept exactly what FromPayload
        // accepts, and it leaves the payload empty when it refuses.
        EXPECT_EQ(direct.ParseBody(reinterpret_cast<const uint8_t*>(body.data()), body.size()), c.accepted);
        if (!c.accepted) {
            EXPECT_TRUE(direct.GetPayload().IsEmpty());
        }
    }
}

TEST(P2PMessage, SlpCarrierSerialisesAndParsesItsSlp)
{
    auto slp = BuildSLP(kSlpInvite, kSlpSessionRequestBody, "peer@example.com", "me@example.com",
                        "MSNSLP/1.0/TLP ;branch={X}", 0, "{CALL}");
    slp->AddField("SessionID", "42");
    // Measured before slp is handed over by move.
    const size_t slpLength = slp->GetSerializedLength();
    auto carrier = MakeSLPCarrier("peer@example.com", 0, std::move(slp));
    // A carrier holds the whole SLP in one packet: length and total size both equal the serialized
    // SLP length, and the offset is 0.
    EXPECT_EQ(carrier->GetLength(), slpLength);
    EXPECT_EQ(carrier->GetTotalSize(), slpLength);
    EXPECT_EQ(carrier->GetFlags(), uint32_t(kP2PFlagSlp));
    EXPECT_EQ(carrier->GetOffset(), 0u);
    // The identifier falls in 1 to 32767, the same range RandomId draws from.
    EXPECT_GE(carrier->GetIdentifier(), 1u);
    EXPECT_LE(carrier->GetIdentifier(), 32767u);

    ByteBuffer buffer;
    carrier->Serialize(buffer);
    auto parsed = FromText(buffer.ToStdString());
    ASSERT_NE(parsed, nullptr);
    P2PMessage& received = static_cast<P2PMessage&>(*parsed);
    // After FromPayload, GetSLP stays null until ParseSLP succeeds.
    EXPECT_EQ(received.GetSLP(), nullptr);
    ASSERT_TRUE(received.ParseSLP());
    ASSERT_NE(received.GetSLP(), nullptr);
    // The start line is made from kSlpInvite and the first address given to BuildSLP.
    EXPECT_EQ(received.GetSLP()->GetStartLine(), "INVITE MSNMSGR:peer@example.com MSNSLP/1.0");
    EXPECT_EQ(received.GetSLP()->GetField("SessionID"), "42");
    EXPECT_EQ(received.GetSLP()->GetHeader("Call-ID"), "{CALL}");

    const wxString text = received.ToText();
    EXPECT_TRUE(text.StartsWith("MIME-Version: 1.0\r\n"));
    EXPECT_TRUE(text.Contains("INVITE MSNMSGR:peer@example.com"));

    // Without an SLP the builder returns null instead of an empty packet.
    EXPECT_EQ(MakeSLPCarrier("peer@example.com", 0, nullptr), nullptr);
}

TEST(P2PMessage, ParseSLPRejectsDataWithoutALineEnd)
{
    P2PMessage packet;
    // With no line end there is no start line to read, so ParseSLP fails and sets no SLP.
    packet.SetPayload(reinterpret_cast<const uint8_t*>("no line end"), 11);
    EXPECT_FALSE(packet.ParseSLP());
    EXPECT_EQ(packet.GetSLP(), nullptr);
}

TEST(P2PMessage, AckAnswersTheReceivedPacket)
{
    P2PMessage received;
    received.SetSessionId(9);
    received.SetIdentifier(1);
    received.SetTotalSize(0x123456789ull);
    received.SetLength(100);
    received.SetOffset(5);
    // The ack copies the received session id and total size, and puts that total into ackSize:
    // 0x123456789, not the length 100. It uses identifier 0xFFFFFFFE and carries no payload; both
    // ack id fields read 1 here, the received identifier.
    auto ack = MakeAck("peer@example.com", received);
    EXPECT_EQ(ack->GetSessionId(), 9u);
    EXPECT_EQ(ack->GetIdentifier(), 0xFFFFFFFEu);
    EXPECT_EQ(ack->GetOffset(), 0u);
    EXPECT_EQ(ack->GetTotalSize(), 0x123456789ull);
    EXPECT_EQ(ack->GetLength(), 0u);
    EXPECT_EQ(ack->GetFlags(), uint32_t(kP2PFlagAck));
    EXPECT_EQ(ack->GetAckIdentifier(), 1u);
    EXPECT_EQ(ack->GetAckUniqueId(), 1u);
    EXPECT_EQ(ack->GetAckSize(), 0x123456789ull);
    EXPECT_EQ(ack->GetDestination(), "peer@example.com");
}

TEST(P2PMessage, DirectFramingHasLengthPrefixAndNoFooter)
{
    auto data = MakeDataMessage("peer@example.com", 1, 2, 0, 5, reinterpret_cast<const uint8_t*>("hello"), 5);
    ByteBuffer framed;
    data->SerializeFramed(framed);
    // Direct form: a 4-byte little-endian length of 53 = 48 + 5, then header and payload, with no
    // footer.
    ASSERT_EQ(framed.GetLength(), 4u + 48 + 5);
    EXPECT_EQ(framed[0], 53);
    EXPECT_EQ(framed[1] | framed[2] | framed[3], 0);

    P2PMessage parsed;
    // ParseBody reads the framed bytes once the 4-byte prefix is skipped.
    ASSERT_TRUE(parsed.ParseBody(framed.GetData() + 4, framed.GetLength() - 4));
    EXPECT_EQ(parsed.GetP2PHeader(), data->GetP2PHeader());
    EXPECT_EQ(parsed.GetPayload().ToStdString(), "hello");
}

TEST(P2PMessage, CopyIsDeep)
{
    auto original = MakeSLPCarrier("peer@example.com", 0,
                                   BuildSLP(kSlpBye, kSlpSessionCloseBody, "a", "b", "v", 3, "c"));
    original->SetPayload(reinterpret_cast<const uint8_t*>("xy"), 2);
    auto copy = original->Clone();
    // Changes made to the original after Clone, to its SLP start line and to its payload, must not
    // appear in the copy.
    original->GetSLP()->SetStartLine("changed");
    original->AppendPayload(reinterpret_cast<const uint8_t*>("z"), 1);
    EXPECT_EQ(copy->GetP2PHeader(), original->GetP2PHeader());
    ASSERT_NE(copy->GetSLP(), nullptr);
    EXPECT_NE(copy->GetSLP(), original->GetSLP());
    EXPECT_EQ(copy->GetSLP()->GetStartLine(), "BYE MSNMSGR:a MSNSLP/1.0");
    // CSeq 3 is the number passed to BuildSLP.
    EXPECT_EQ(copy->GetSLP()->GetHeader("CSeq"), "3");
    EXPECT_EQ(copy->GetPayload().ToStdString(), "xy");
}

TEST(P2PMessage, RangeConsistency)
{
    struct Case
    {
        uint64_t offset, total;
        uint32_t length;
        bool consistent;
    };
    // A range is consistent when offset + length does not exceed the total. 0x17FFFFFFF + 1
    // reaches 0x180000000 exactly and passes, while + 2 goes one past. Offset 10 beyond a total of
    // 5 fails even with length 0. ~0 + 1 would wrap to 0 in a plain 64-bit sum, yet it is refused.
    const Case cases[] = {
        {0, 0, 0, true},
        {0, 1352, 1352, true},
        {0x17FFFFFFFull, 0x180000000ull, 1, true},
        {0x17FFFFFFFull, 0x180000000ull, 2, false},
        {10, 5, 0, false},
        {~0ull, ~0ull, 1, false},
    };
    for (const Case& c : cases) {
        P2PMessage packet;
        packet.SetOffset(c.offset);
        packet.SetTotalSize(c.total);
        packet.SetLength(c.length);
        EXPECT_EQ(packet.HasConsistentRange(), c.consistent) << c.offset << "+" << c.length << "/" << c.total;
    }
}

TEST(P2PMessage, DestinationIsReplacedNotDuplicated)
{
    P2PMessage packet;
    packet.SetDestination("a@example.com");
    packet.SetDestination("b@example.com");
    // SetDestination overwrites the P2P-Dest header instead of adding a second one.
    EXPECT_EQ(packet.GetHeaders().size(), 1u);
    EXPECT_EQ(packet.GetDestination(), "b@example.com");
}

TEST(P2PMessage, PictureDataCarriesItsFlagsAndFooterOnTheSwitchboard)
{
    const uint8_t bytes[3] = {1, 2, 3};
    const auto data = MakeObjectDataMessage(wxT("bob@example.com"), 9, 77, 0, 3, bytes, 3);
    const auto preparation = MakeDataPreparation(wxT("bob@example.com"), 9);
    const auto ack = MakeAck(wxT("bob@example.com"), *data);
    const auto copy = data->Clone();
    // Each case writes the switchboard body and checks its last four bytes. Object data, its
    // preparation packet and a clone of the data end with footer 1, stored big-endian as 00 00 00
    // 01, while the ack ends with 0. So cloning keeps the footer, and an ack does not inherit it.
    const struct
    {
        const char* what;
        const P2PMessage& packet;
        uint32_t flags;
        uint8_t lastByte;
    } cases[] = {
        {"data", *data, kP2PFlagObjectData, 1},
        {"data preparation", *preparation, kP2PFlagSlp, 1},
        {"a copy", *copy, kP2PFlagObjectData, 1},
        {"acknowledgement", *ack, kP2PFlagAck, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ByteBuffer out;
        c.packet.WriteBody(out);
        const std::vector<uint8_t> body = out.ToVector();
        ASSERT_GE(body.size(), 52u);
        EXPECT_EQ(c.flags, c.packet.GetFlags());
        EXPECT_EQ(std::vector<uint8_t>({0, 0, 0, c.lastByte}), std::vector<uint8_t>(body.end() - 4, body.end()));
    }
    // The preparation packet carries 4 payload bytes under the same session id, 9, and the SLP
    // flag.
    EXPECT_EQ(4u, preparation->GetLength());
    EXPECT_EQ(9u, preparation->GetSessionId());
}
