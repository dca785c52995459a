/*
 * Tests how MsnMessage::FromPayload chooses a message class from the Content-Type header, how
 * payloads split into a header block and a body, how InstantMessage reads its colour and format
 * header, and the exact bytes each class serializes. FromText passes a string to the factory as
 * bytes plus a length, and Serialized writes a message into a ByteBuffer and returns it as a
 * string. The round-trip tests feed Serialized output back into FromText, so both directions must
 * agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "messages/ControlMessage.h"
#include "messages/InstantMessage.h"
#include "messages/InviteMessage.h"
#include "messages/MsnMessage.h"
#include "messages/P2PMessage.h"
#include "messages/ProfileMessage.h"
#include "util/ByteBuffer.h"

namespace {

// An empty string passes a size of zero, which the factory turns into null.
std::unique_ptr<MsnMessage> FromText(const std::string& payload)
{
    return MsnMessage::FromPayload(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

std::string Serialized(const MsnMessage& message)
{
    ByteBuffer buffer;
    message.Serialize(buffer);
    return buffer.ToStdString();
}

// Shared payload whose format line the first InstantMessage test checks: EF=BI gives bold and
// italic, and CO=ff gives red 255.
const std::string kChatPayload =
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\n"
    "X-MMS-IM-Format: FN=Arial; EF=BI; CO=ff; CS=0; PF=22\r\n"
    "\r\n"
    "Hi";

} // namespace

TEST(MessageFactory, ChoosesClassByExactContentType)
{
    struct Case
    {
        const char* header;
        bool known;
        MessageKind kind;
    };
    // The type before any ';' is matched exactly and case-sensitively after trimming spaces.
    // Unknown types give null, so the Generic kind in those rows is never checked.
    const Case cases[] = {
        {"Content-Type: text/plain; charset=UTF-8", true, MessageKind::Instant},
        {"Content-Type:   text/x-msmsgscontrol  ", true, MessageKind::Control},
        {"Content-Type: text/x-msmsgsprofile; charset=UTF-8", true, MessageKind::Profile},
        {"Content-Type: text/x-msmsgsinvite; charset=UTF-8", true, MessageKind::Invite},
        {"Content-Type: text/x-mms-emoticon", false, MessageKind::Generic},
        {"content-type: text/plain", false, MessageKind::Generic},
        {"Content-Type: TEXT/PLAIN", false, MessageKind::Generic},
        {"X-Other: 1", false, MessageKind::Generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The tested header sits between the MIME-Version line and the blank line that ends the
        // header block.
        auto message = FromText(std::string("MIME-Version: 1.0\r\n") + c.header + "\r\n\r\nbody");
        ASSERT_EQ(message != nullptr, c.known);
        if (message) {
            EXPECT_EQ(message->GetKind(), c.kind);
        }
    }
}

TEST(MessageFactory, LooksForContentTypeOnlyInTheHeaderBlock)
{
    // The body mentions a content type, the headers do not.
    EXPECT_EQ(FromText("X-A: 1\r\n\r\nContent-Type: text/plain\r\n"), nullptr);
    // LF-only line ends close the header block too.
    EXPECT_EQ(FromText("X-A: 1\n\nContent-Type: text/plain\r\n"), nullptr);
    // A header block with no blank line at all is the whole payload.
    auto message = FromText("Content-Type: text/plain");
    // With no blank line the whole payload is the header block, so the kind is Instant even though
    // the body is empty.
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetKind(), MessageKind::Instant);
}

TEST(MessageFactory, EmptyAndNullPayloadsGiveNothing)
{
    EXPECT_EQ(MsnMessage::FromPayload(nullptr, 0), nullptr);
    EXPECT_EQ(FromText(""), nullptr);
    // A payload that is only a blank line has an empty header block and no content type.
    EXPECT_EQ(FromText("\r\n\r\n"), nullptr);
}

// For profile messages, the header lines after the content type are read as fields, so GetField
// finds them while GetHeader and GetHeaders see nothing.
TEST(MimeMessage, ProfileHeaderBlockIsReadAsFields)
{
    auto message = FromText(
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/x-msmsgsprofile; charset=UTF-8\r\n"
        "ClientIP: 10.0.0.5\r\n"
        "ClientPort: 1234\r\n"
        "\r\n");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetKind(), MessageKind::Profile);
    EXPECT_EQ(message->GetField("ClientIP"), "10.0.0.5");
    EXPECT_EQ(message->GetHeader("ClientIP"), "");
    EXPECT_TRUE(message->GetHeaders().empty());
}

TEST(MimeMessage, HeaderLinesAreTrimmedAndDuplicatesKept)
{
    auto message = FromText(
        "Content-Type: text/x-msmsgsinvite\r\n"
        "Name :  value  \r\n"
        "Name: second\r\n"
        "NoColon\r\n"
        "Url: http://x:80/\r\n"
        "\r\n"
        "Field: 1");
    ASSERT_NE(message, nullptr);
    // Names and values are trimmed around the colon, and the first of two duplicates is the one
    // returned.
    EXPECT_EQ(message->GetHeader("Name"), "value");
    EXPECT_EQ(message->GetHeader("name"), "");
    // Each line is split at its first colon, so the port's colon stays in the value.
    EXPECT_EQ(message->GetHeader("Url"), "http://x:80/");
    EXPECT_EQ(message->GetHeader("NoColon"), "");
    const MessageHeaderList& headers = message->GetHeaders();
    // Five entries: the content type, both Name lines, NoColon (kept without a value), and Url.
    ASSERT_EQ(headers.size(), 5u);
    EXPECT_EQ(headers[2].second, "second");
    EXPECT_EQ(headers[3].first, "NoColon");
    // For invite messages, body lines are read as fields.
    EXPECT_EQ(message->GetField("Field"), "1");
}

TEST(MimeMessage, MalformedUtf8StillParsesTheRest)
{
    // Invalid bytes in one header value do not stop the later headers or the body fields from
    // being read.
    auto message = FromText("Content-Type: text/x-msmsgsinvite\r\nBad: \xff\xfe\r\nGood: yes\r\n\r\nX: 1");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetHeader("Good"), "yes");
    EXPECT_EQ(message->GetField("X"), "1");
}

TEST(InstantMessage, ReadsTextFontEffectsAndColour)
{
    auto message = FromText(kChatPayload);
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetKind(), MessageKind::Instant);
    const auto& chat = static_cast<const InstantMessage&>(*message);
    EXPECT_EQ(chat.GetText(), "Hi");
    EXPECT_EQ(chat.GetFontName(), "Arial");
    EXPECT_TRUE(chat.IsBold());
    EXPECT_TRUE(chat.IsItalic());
    EXPECT_FALSE(chat.IsUnderline());
    // The value's last two hex digits give red, so "ff" is {255, 0, 0}.
    EXPECT_EQ(chat.GetColour(), (ChatColour{255, 0, 0}));
    // Ack modes differ by class: Instant and Invite use "A", Control "U", Profile "N".
    EXPECT_EQ(chat.GetAckMode(), "A");
}

TEST(InstantMessage, ColourValueTable)
{
    struct Case
    {
        const char* value;
        ChatColour colour; // red, green, blue
    };
    // Only the last six digits are read, as pairs from the right: "1234567890" keeps "567890", so
    // red 0x90, green 0x78, blue 0x56. Each pair reads only its leading hex digits: in "f z0a1",
    // "a1" gives red, "z0" gives 0 and "f " gives 15 for blue.
    const Case cases[] = {
        {"0080ff", {255, 128, 0}},
        {"ff", {255, 0, 0}},
        {"", {0, 0, 0}},
        {"a0080ff", {255, 128, 0}}, // seven characters: the first is dropped
        {"1234567890", {0x90, 0x78, 0x56}},
        {"zz80f", {0xf, 0, 0}}, // padded to "0zz80f": "0z" reads 0, "z8" 0, "0f" 15
        {"f z0a1", {0xa1, 0, 0xf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(InstantMessage::ParseColourValue(c.value), c.colour);
    }
}

TEST(InstantMessage, FormatHeaderVariants)
{
    struct Case
    {
        const char* format;
        const char* font;
        bool bold, italic, underline;
    };
    // Keys are trimmed and empty segments skipped. Only upper-case effect letters count, in any
    // order, and FN is percent-decoded.
    const Case cases[] = {
        {"FN=Microsoft%20Sans%20Serif;EF=U;CO=0", "Microsoft Sans Serif", false, false, true},
        {";;FN = Times ;; EF=biu", "Times", false, false, false},
        {"EF=UIB;FN=%E5%AE%8B%E4%BD%93", "\xe5\xae\x8b\xe4\xbd\x93", true, true, true},
        {"garbage", "", false, false, false},
        // Only the first family of a list, at most 31 characters.
        {"FN=Segoe%20UI%2C%20Tahoma%2C%20Arial;EF=B", "Segoe UI", true, false, false},
        {"FN=%2CArial", "", false, false, false},
        {"FN=ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", false, false, false},
        {"FN=%E5%AE%8B%E4%BD%93%2C%20SimSun", "\xe5\xae\x8b\xe4\xbd\x93", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The format under test is the only header after the content type.
        auto message = FromText(std::string("Content-Type: text/plain\r\nX-MMS-IM-Format: ") + c.format
                                + "\r\n\r\nx");
        ASSERT_NE(message, nullptr);
        const auto& chat = static_cast<const InstantMessage&>(*message);
        EXPECT_EQ(chat.GetFontName(), wxString::FromUTF8(c.font));
        EXPECT_EQ(chat.IsBold(), c.bold);
        EXPECT_EQ(chat.IsItalic(), c.italic);
        EXPECT_EQ(chat.IsUnderline(), c.underline);
    }
}

TEST(InstantMessage, BodyIsKeptVerbatim)
{
    // Leading and trailing spaces and the inner blank line all survive in the text.
    auto message = FromText("Content-Type: text/plain\r\n\r\n  line one\r\n\r\nline two  ");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<const InstantMessage&>(*message).GetText(), "  line one\r\n\r\nline two  ");
}

TEST(InstantMessage, SerializesTheFormatLineExactly)
{
    // The expected line shows spaces percent-encoded, an empty EF when no effect is set, and
    // colour {255, 128, 0} written as blue-green-red "0080ff". CS and PF are empty, and a
    // semicolon ends the line.
    InstantMessage message;
    message.SetFontName("Microsoft Sans Serif");
    message.SetColour(ChatColour{255, 128, 0});
    message.SetText(wxString::FromUTF8("h\xc3\xa9"));
    EXPECT_EQ(Serialized(message),
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n"
              "X-MMS-IM-Format: FN=Microsoft%20Sans%20Serif;EF=;CO=0080ff;CS=;PF=;\r\n"
              "\r\n"
              "h\xc3\xa9");

    InstantMessage plain;
    const std::string bytes = Serialized(plain);
    // A default message has an empty font name and black written as six zeros.
    EXPECT_NE(bytes.find("FN=;EF=;CO=000000;"), std::string::npos);
    // The bytes end with the blank line, because the default text is empty.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), "\r\n\r\n"); // empty text, empty body
}

TEST(InstantMessage, RoundTripKeepsEverything)
{
    InstantMessage sent;
    // The text holds ';', '=' and a CRLF followed by a colon, and the font holds ';', '=' and '%'.
    // The body must not be read as headers, and the encoding must return the font unchanged.
    sent.SetText(wxString::FromUTF8("\xe4\xbd\xa0\xe5\xa5\xbd; a=b\r\nnext: line"));
    sent.SetFontName(wxString::FromUTF8("Font; with=odd %chars \xc3\xa9"));
    sent.SetEffects(true, false, true);
    sent.SetColour(ChatColour{1, 2, 3});
    const std::string bytes = Serialized(sent);

    auto parsed = FromText(bytes);
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->GetKind(), MessageKind::Instant);
    const auto& received = static_cast<const InstantMessage&>(*parsed);
    EXPECT_EQ(received.GetText(), sent.GetText());
    EXPECT_EQ(received.GetFontName(), sent.GetFontName());
    EXPECT_TRUE(received.IsBold());
    EXPECT_FALSE(received.IsItalic());
    EXPECT_TRUE(received.IsUnderline());
    EXPECT_EQ(received.GetColour(), sent.GetColour());
}

TEST(ControlMessage, TypingNotificationIsBuiltAndReadBack)
{
    // CreateTyping sets the sender and also the TypingUser header, which serializes as the only
    // header line.
    auto typing = ControlMessage::CreateTyping("me@example.com");
    EXPECT_EQ(typing->GetAckMode(), "U");
    EXPECT_EQ(typing->GetSender(), "me@example.com");
    const std::string bytes = Serialized(*typing);
    EXPECT_EQ(bytes,
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/x-msmsgscontrol; charset=UTF-8\r\n"
              "TypingUser: me@example.com\r\n"
              "\r\n");

    // As a peer sends it: with a body line ending.
    auto parsed = FromText(bytes + "\r\n");
    ASSERT_NE(parsed, nullptr);
    ASSERT_EQ(parsed->GetKind(), MessageKind::Control);
    EXPECT_EQ(static_cast<const ControlMessage&>(*parsed).GetTypingUser(), "me@example.com");

    // SetTypingUser replaces the existing header rather than adding a second one, so the count
    // stays at one.
    typing->SetTypingUser("other@example.com");
    EXPECT_EQ(typing->GetHeaders().size(), 1u);
    EXPECT_EQ(typing->GetTypingUser(), "other@example.com");
}

TEST(MimeMessage, BaseSerialisationWritesFieldsNotHeaders)
{
    // Base serialization writes the fixed MIME-Version and Content-Type lines and a blank line,
    // then the fields in order with duplicates kept; headers added with AddHeader are not written.
    ProfileMessage profile;
    profile.AddHeader("Ignored", "x");
    profile.AddField("ClientIP", "1.2.3.4");
    profile.AddField("ClientIP", "5.6.7.8");
    EXPECT_EQ(Serialized(profile),
              "MIME-Version: 1.0\r\n"
              "Content-Type: text/x-msmsgsprofile; charset=UTF-8\r\n"
              "\r\n"
              "ClientIP: 1.2.3.4\r\n"
              "ClientIP: 5.6.7.8\r\n");
    // ToText equals the serialized bytes read as UTF-8.
    EXPECT_EQ(profile.ToText(), wxString::FromUTF8(Serialized(profile).c_str()));
    EXPECT_EQ(InviteMessage().GetAckMode(), "A");
    EXPECT_EQ(profile.GetAckMode(), "N");
}
