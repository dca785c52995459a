/*
 * Tests SLP message serialisation and parsing, and the builders for requests, replies, call ids
 * and via values. Two helpers turn a message into its wire bytes and parse bytes back. The tests
 * check the exact text written, the Content-Length derived from the body, and whether a parsed
 * message serialises to the same bytes. The builder tests cover the start line chosen for each
 * method, the headers filled from the arguments, and what a reply takes from the received message.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/SLPBuilders.h"
#include "messages/SLPMessage.h"
#include "util/ByteBuffer.h"

namespace {

// Returns the exact bytes Serialize writes, trailing zero included, so they can be compared with
// string literals.
std::string Serialized(const SLPMessage& message)
{
    ByteBuffer buffer;
    message.Serialize(buffer);
    return buffer.ToStdString();
}

// Yields nullptr when Parse rejects the bytes, so tests can compare the result with nullptr
// directly.
std::unique_ptr<SLPMessage> ParsedSlp(const std::string& bytes)
{
    auto message = std::make_unique<SLPMessage>();
    if (!message->Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return nullptr;
    return message;
}

} // namespace

TEST(SLPMessage, WritesFixedHeadersAndCountsTheBody)
{
    SLPMessage message;
    message.SetStartLine("MSNSLP/1.0 200 OK");
    message.AddHeader("To", "<msnmsgr:a@example.com>");
    message.AddHeader("Extra", "not written");
    message.AddField("A", "1");
    message.AddField("B", "2");
    // Only the eight fixed headers are written, in this order, and an empty one is written as
    // "Name: ", so Extra is dropped. Content-Length is 15: the fields "A: 1\r\n" and "B: 2\r\n" (6
    // bytes each), the blank line (2) and the zero byte (1).
    const std::string expected =
        "MSNSLP/1.0 200 OK\r\n"
        "To: <msnmsgr:a@example.com>\r\n"
        "From: \r\n"
        "Via: \r\n"
        "CSeq: \r\n"
        "Call-ID: \r\n"
        "Max-Forwards: \r\n"
        "Content-Type: \r\n"
        "Content-Length: 15\r\n"
        "\r\n"
        "A: 1\r\nB: 2\r\n\r\n"
        + std::string(1, '\0');
    EXPECT_EQ(Serialized(message), expected);
    EXPECT_EQ(message.GetSerializedLength(), expected.size());
}

TEST(SLPMessage, ContentLengthCountsUtf8Bytes)
{
    SLPMessage message;
    message.AddField("N", wxString::FromUTF8("\xc3\xa9")); // "N: é\r\n" is 7 bytes
    // The 7 field bytes, the 2-byte blank line and the zero byte make 10. Counting é as one
    // character would give 9.
    EXPECT_NE(Serialized(message).find("Content-Length: 10\r\n"), std::string::npos);
}

TEST(SLPMessage, ParseRoundTripDropsTheTrailingZero)
{
    auto built = BuildSLP(kSlpInvite, kSlpSessionRequestBody, "peer@example.com", "me@example.com",
                          "MSNSLP/1.0/TLP ;branch={B}", 0, "{C}");
    built->AddField("EUF-GUID", kFileTransferEufGuid);
    built->AddField("Context", "AAAA==");
    auto parsed = ParsedSlp(Serialized(*built));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetStartLine(), built->GetStartLine());
    EXPECT_EQ(parsed->GetField("EUF-GUID"), kFileTransferEufGuid);
    EXPECT_EQ(parsed->GetField("Context"), "AAAA==");
    // Only the two added fields come back; the trailing zero byte does not become a field.
    EXPECT_EQ(parsed->GetFields().size(), 2u);
    const std::string body = std::string("EUF-GUID: ") + kFileTransferEufGuid + "\r\nContext: AAAA==\r\n\r\n";
    // The parsed header keeps the length the builder wrote: the body bytes plus one for the zero.
    EXPECT_EQ(parsed->GetHeader("Content-Length"), wxString::Format("%zu", body.size() + 1));
    // Serialising the parsed message gives the same bytes.
    EXPECT_EQ(Serialized(*parsed), Serialized(*built));
}

TEST(SLPMessage, ParseEdgeCases)
{
    // Each of these is rejected: input with no line end, a single line end with nothing after it,
    // and no bytes at all.
    EXPECT_EQ(ParsedSlp("no line end at all"), nullptr);
    EXPECT_EQ(ParsedSlp("ends with its only line end\r\n"), nullptr);
    EXPECT_EQ(ParsedSlp(""), nullptr);

    auto startOnly = ParsedSlp("BYE MSNMSGR:x MSNSLP/1.0\r\nTo: y");
    ASSERT_NE(startOnly, nullptr);
    EXPECT_EQ(startOnly->GetStartLine(), "BYE MSNMSGR:x MSNSLP/1.0");
    // No header/body separator: the lines are body fields.
    EXPECT_EQ(startOnly->GetField("To"), "y");
}

TEST(SLPBuilders, StartLinesByMethod)
{
    struct Case
    {
        const char* method;
        const char* startLine;
    };
    // Method names are matched as written: these lowercase names map to their start lines, while
    // "INVITE" and the empty string yield nullptr.
    const Case cases[] = {
        {"invite", "INVITE MSNMSGR:p@x.com MSNSLP/1.0"},
        {"bye", "BYE MSNMSGR:p@x.com MSNSLP/1.0"},
        {"accept", "MSNSLP/1.0 200 OK"},
        {"decline", "MSNSLP/1.0 603 Decline"},
    };
    for (const Case& c : cases) {
        // The number becomes CSeq and both addresses are wrapped as <msnmsgr:...>. In every case
        // Max-Forwards is "0" and no body fields are added.
        auto message = BuildSLP(c.method, kSlpSessionRequestBody, "p@x.com", "me@x.com", "V", 7, "{I}");
        ASSERT_NE(message, nullptr) << c.method;
        EXPECT_EQ(message->GetStartLine(), c.startLine);
        EXPECT_EQ(message->GetHeader("To"), "<msnmsgr:p@x.com>");
        EXPECT_EQ(message->GetHeader("From"), "<msnmsgr:me@x.com>");
        EXPECT_EQ(message->GetHeader("CSeq"), "7");
        EXPECT_EQ(message->GetHeader("Max-Forwards"), "0");
        EXPECT_EQ(message->GetHeader("Content-Type"), kSlpSessionRequestBody);
        EXPECT_TRUE(message->GetFields().empty());
    }
    EXPECT_EQ(BuildSLP("INVITE", kSlpSessionRequestBody, "p", "m", "v", 0, "c"), nullptr);
    EXPECT_EQ(BuildSLP("", kSlpSessionRequestBody, "p", "m", "v", 0, "c"), nullptr);
}

TEST(SLPBuilders, ReplyCopiesDialogueAndRaisesCSeq)
{
    struct Case
    {
        const char* receivedCSeq; // nullptr: no CSeq header
        const char* replyCSeq;
    };
    // The reply CSeq is the received one plus one. A missing or non-numeric CSeq gives 1, and the
    // largest signed 64-bit value stays as it is instead of wrapping.
    const Case cases[] = {
        {"0", "1"}, {nullptr, "1"}, {"41", "42"}, {"junk", "1"}, {"9223372036854775807", "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SLPMessage received;
        received.SetStartLine("INVITE MSNMSGR:me@x.com MSNSLP/1.0");
        received.AddHeader("Via", "MSNSLP/1.0/TLP ;branch={V}");
        received.AddHeader("Call-ID", "{CALL}");
        if (c.receivedCSeq)
            received.AddHeader("CSeq", c.receivedCSeq);
        received.AddField("Capabilities-Flags", "1");
        received.AddField("SessionID", "123");
        received.AddField("Other", "not copied");

        auto reply = BuildSLPReply("peer@x.com", "me@x.com", received, kSlpAccept, kSlpTransportResponseBody);
        ASSERT_NE(reply, nullptr);
        EXPECT_EQ(reply->GetHeader("CSeq"), c.replyCSeq) << (c.receivedCSeq ? c.receivedCSeq : "(none)");
        EXPECT_EQ(reply->GetHeader("Via"), "MSNSLP/1.0/TLP ;branch={V}");
        EXPECT_EQ(reply->GetHeader("Call-ID"), "{CALL}");
        EXPECT_EQ(reply->GetHeader("To"), "<msnmsgr:peer@x.com>");
        EXPECT_EQ(reply->GetHeader("Content-Type"), kSlpTransportResponseBody);
        // Only SessionID and Capabilities-Flags are copied, placed around an empty SChannelState;
        // Other is left out.
        const MessageHeaderList expectedFields = {
            {"SessionID", "123"}, {"SChannelState", ""}, {"Capabilities-Flags", "1"}};
        EXPECT_EQ(reply->GetFields(), expectedFields);
    }
}

TEST(SLPBuilders, NewCallIdAndVia)
{
    const wxString callId = NewSLPCallId();
    // A call id is 38 characters, opening with { and closing with }; a via is the fixed branch
    // prefix followed by 38 more characters.
    EXPECT_EQ(callId.length(), 38u);
    EXPECT_TRUE(callId.StartsWith("{"));
    EXPECT_TRUE(callId.EndsWith("}"));
    const wxString via = NewSLPVia();
    EXPECT_TRUE(via.StartsWith("MSNSLP/1.0/TLP ;branch={"));
    EXPECT_EQ(via.length(), wxString("MSNSLP/1.0/TLP ;branch=").length() + 38);
}
