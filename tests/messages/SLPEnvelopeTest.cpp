/*
 * Tests SLPEnvelope::Read, which turns an SLPMessage into a classified view. The view holds the
 * method and target or status code from the start line, the body kind from Content-Type, the
 * dialogue headers and the numeric session fields. Read has no failure result. A line without the
 * exact shape becomes Malformed with an empty target and zero status, and an unknown body becomes
 * Other. A number that does not parse falls back to 0, or to -1 for CSeq.
 */
#include <gtest/gtest.h>

#include "messages/SLPBuilders.h"
#include "messages/SLPEnvelope.h"
#include "messages/SLPMessage.h"
#include "util/ByteBuffer.h"

TEST(SLPEnvelope, StartLinesAreReadWholeNotSearched)
{
    struct Case
    {
        const char* line;
        SLPMethod method;
        const char* target;
        int status;
    };
    // A request needs exactly three words: an uppercase method, MSNMSGR: with a non-empty address,
    // and MSNSLP/1.0. Only INVITE and BYE get their own method, and other uppercase words such as
    // ACK or XINVITE become OtherRequest. A status line is MSNSLP/1.0, a three-digit code and an
    // optional reason, and its target stays empty.
    const Case cases[] = {
        {"INVITE MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::Invite, "bob@example.com", 0},
        {"BYE MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::Bye, "bob@example.com", 0},
        {"ACK MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::OtherRequest, "bob@example.com", 0},
        {"XINVITE MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::OtherRequest, "bob@example.com", 0},
        {"MSNSLP/1.0 200 OK", SLPMethod::Status, "", 200},
        {"MSNSLP/1.0 603 Decline", SLPMethod::Status, "", 603},
        {"MSNSLP/1.0 500 Internal Error", SLPMethod::Status, "", 500},
        {"MSNSLP/1.0 200", SLPMethod::Status, "", 200},
        // Malformed: the words are there, the shape is not.
        {"", SLPMethod::Malformed, "", 0},
        {"INVITE", SLPMethod::Malformed, "", 0},
        {"invite MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::Malformed, "", 0},
        {"INVITE bob@example.com MSNSLP/1.0", SLPMethod::Malformed, "", 0},
        {"INVITE MSNMSGR: MSNSLP/1.0", SLPMethod::Malformed, "", 0},
        {"INVITE MSNMSGR:bob@example.com", SLPMethod::Malformed, "", 0},
        {"INVITE MSNMSGR:bob@example.com MSNSLP/1.0 extra", SLPMethod::Malformed, "", 0},
        {"INVITE MSNMSGR:bob@example.com MSNSLP/2.0", SLPMethod::Malformed, "", 0},
        {"say INVITE MSNMSGR:bob@example.com MSNSLP/1.0", SLPMethod::Malformed, "", 0},
        {"MSNSLP/1.0 OK 200", SLPMethod::Malformed, "", 0},
        {"MSNSLP/1.0 2000 OK", SLPMethod::Malformed, "", 0},
        {"MSNSLP/1.1 200 OK", SLPMethod::Malformed, "", 0},
        {"XMSNSLP/1.0 200 OK", SLPMethod::Malformed, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SLPMessage slp;
        slp.SetStartLine(c.line);
        const SLPEnvelope envelope = SLPEnvelope::Read(slp);
        EXPECT_EQ(c.method, envelope.method);
        EXPECT_EQ(wxString(c.target), envelope.target);
        EXPECT_EQ(c.status, envelope.status);
    }
}

TEST(SLPEnvelope, ReadsTheDialogueHeadersAndSessionFieldsFromTheWire)
{
    // The message is built, serialized and parsed again, so Read sees the fields as they come off
    // the wire.
    auto built = BuildSLP(kSlpInvite, kSlpSessionRequestBody, wxT("bob@example.com"), wxT("alice@example.com"),
                          wxT("MSNSLP/1.0/TLP ;branch={B0B0B0B0-0000-0000-0000-000000000002}"), 7,
                          wxT("{C0FFEE00-0000-0000-0000-000000000001}"));
    built->AddField(wxT("EUF-GUID"), kFileTransferEufGuid);
    built->AddField(wxT("AppID"), wxT("2"));
    // 4294967295, the largest 32-bit value, must still read.
    built->AddField(wxT("SessionID"), wxT("4294967295"));
    built->AddField(wxT("Context"), wxT("AAAA"));
    ByteBuffer bytes;
    built->Serialize(bytes);
    SLPMessage parsed;
    ASSERT_TRUE(parsed.Parse(bytes.GetData(), bytes.GetLength()));

    const SLPEnvelope envelope = SLPEnvelope::Read(parsed);
    EXPECT_EQ(SLPMethod::Invite, envelope.method);
    EXPECT_EQ(wxT("bob@example.com"), envelope.target);
    EXPECT_EQ(SLPBody::SessionRequest, envelope.body);
    EXPECT_EQ(wxT("{C0FFEE00-0000-0000-0000-000000000001}"), envelope.callId);
    // callGuid is the Call-ID without its braces.
    EXPECT_EQ(wxT("C0FFEE00-0000-0000-0000-000000000001"), envelope.callGuid);
    // branch is the text after branch= in Via, with its braces kept.
    EXPECT_EQ(wxT("{B0B0B0B0-0000-0000-0000-000000000002}"), envelope.branch);
    EXPECT_EQ(7, envelope.cseq);
    EXPECT_EQ(4294967295u, envelope.sessionId);
    EXPECT_EQ(wxString(kFileTransferEufGuid), envelope.eufGuid);
    EXPECT_EQ(2u, envelope.appId);
    // Fields without a member of their own stay reachable through GetField.
    EXPECT_EQ(wxT("AAAA"), envelope.GetField(wxT("Context")));
}

TEST(SLPEnvelope, BodiesAndNumbersThatDoNotReadAreLeftEmpty)
{
    struct Case
    {
        const char* contentType;
        SLPBody body;
    };
    // Content-Type is compared after trimming the spaces added below and must match in full, so a
    // trailing x or an empty value gives Other.
    const Case bodies[] = {
        {kSlpSessionRequestBody, SLPBody::SessionRequest},
        {kSlpTransportRequestBody, SLPBody::TransportRequest},
        {kSlpTransportResponseBody, SLPBody::TransportResponse},
        {kSlpSessionCloseBody, SLPBody::SessionClose},
        {"application/x-msnmsgr-sessionreqbodyx", SLPBody::Other},
        {"", SLPBody::Other},
    };
    for (const Case& c : bodies) {
        SLPMessage slp;
        slp.AddHeader(wxT("Content-Type"), wxString(" ") + c.contentType + " ");
        EXPECT_EQ(c.body, SLPEnvelope::Read(slp).body) << c.contentType;
    }
    // Refused numbers: empty, non-digit, signed, one past 32 bits, with an inner space, and far
    // too long. sessionId and appId then read 0 and cseq reads -1, except that cseq is not checked
    // for 4294967296.
    for (const char* number : {"", "x", "-1", "+5", "4294967296", "12 3", "99999999999999999999999"}) {
        SCOPED_TRACE(number);
        SLPMessage slp;
        slp.AddHeader(wxT("CSeq"), number);
        slp.AddField(wxT("SessionID"), number);
        slp.AddField(wxT("AppID"), number);
        const SLPEnvelope envelope = SLPEnvelope::Read(slp);
        EXPECT_EQ(0u, envelope.sessionId);
        EXPECT_EQ(0u, envelope.appId);
        if (std::string(number) != "4294967296") {
            EXPECT_EQ(-1, envelope.cseq);
        }
    }
    SLPMessage noBranch;
    noBranch.AddHeader(wxT("Via"), wxT("MSNSLP/1.0/TLP"));
    noBranch.AddHeader(wxT("Call-ID"), wxT("plain"));
    // A Via without branch= leaves branch empty, and a Call-ID without braces becomes callGuid
    // unchanged.
    EXPECT_TRUE(SLPEnvelope::Read(noBranch).branch.empty());
    EXPECT_EQ(wxT("plain"), SLPEnvelope::Read(noBranch).callGuid);
}
