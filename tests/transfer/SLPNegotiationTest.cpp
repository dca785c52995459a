// The MSNSLP negotiation as a table: each kind of received message, with
// what this side knows of its transfer, and the steps that must follow.
#include <gtest/gtest.h>

#include <vector>

#include "messages/MsnObject.h"
#include "util/Base64.h"
#include "messages/SLPBuilders.h"
#include "messages/SLPMessage.h"
#include "transfer/DirectHandshake.h"
#include "transfer/DisplayPictureApplication.h"
#include "transfer/FileDescription.h"
#include "transfer/P2PApplications.h"
#include "transfer/SLPNegotiation.h"

namespace {

using A = SLPAction;
using Fields = std::vector<std::pair<const char*, wxString>>;

// Start lines for the methods and statuses under test; the malformed cases change one part of
// these at a time.
const char* const kInvite = "INVITE MSNMSGR:bob@example.com MSNSLP/1.0";
const char* const kBye = "BYE MSNMSGR:bob@example.com MSNSLP/1.0";
const char* const kOk = "MSNSLP/1.0 200 OK";
const char* const kDecline = "MSNSLP/1.0 603 Decline";
const char* const kDisplayPictureGuid = "{A4268EEC-FEC5-49E5-95C3-F126696BDBF6}";

// A description of a 3000-byte photo.jpg, used as the Context of file offers and also in the
// picture request that must be ignored.
const wxString kContext = file_description::Encode(wxT("photo.jpg"), 3000);
// A non-zero nonce; the zero-nonce case replaces it to show that such an answer is not connected
// to.
const wxString kNonce = wxT("{11223344-5566-7788-99AA-BBCCDDEEFF00}");

// What this side knows of the transfer the message names.
enum class Known
{
    Nothing,         // no transfer has the session id
    Stranger,        // one has, but with another peer
    OwnOffer,        // this side offered; no answer yet
    OwnAccepted,     // this side's offer was accepted; data path not agreed
    OwnAcceptedBusy, // ... and a direct connection is being made
    OwnReverseTried, // ... this side already offered to listen
    TheirOffer,      // the peer offered; the user has not answered
    TheirAccepted,   // the user accepted the peer's offer
    PictureAsked,    // this side asked for the peer's picture; no answer yet
    PictureComing,   // ... the peer accepted: its data is awaited
};

// Only the four Own* kinds mark this side as sending, and Nothing and Stranger differ only in
// `exists`. The ternary gives Offered just for OwnOffer and TheirOffer, and PictureAsked is then
// forced to Offered. So PictureAsked yields exists, fromItsPeer, picture and Offered, while
// PictureComing gives the same with Accepted.
SLPTransferFacts FactsOf(Known known)
{
    SLPTransferFacts facts;
    facts.exists = known != Known::Nothing;
    facts.fromItsPeer = known != Known::Nothing && known != Known::Stranger;
    facts.sending = known == Known::OwnOffer || known == Known::OwnAccepted || known == Known::OwnAcceptedBusy
        || known == Known::OwnReverseTried;
    facts.state = known == Known::OwnOffer || known == Known::TheirOffer ? TransferState::Offered
                                                                         : TransferState::Accepted;
    facts.directPathBusy = known == Known::OwnAcceptedBusy;
    facts.reverseTried = known == Known::OwnReverseTried;
    facts.picture = known == Known::PictureAsked || known == Known::PictureComing;
    if (known == Known::PictureAsked)
        facts.state = TransferState::Offered;
    return facts;
}

enum class Setting
{
    Direct,      // direct connections on, addresses known and usable
    NoDirect,    // direct connections off (setting, or a group conversation)
    NoAddress,   // on, but this machine's address is unknown and the peer's unusable
    OffersFull,  // no room for another unanswered offer
    OwnPicture,  // a picture request names this side's current picture
};

// Direct is the baseline, with every permission granted and no own-picture match. Every other
// Setting changes one flag, except NoAddress, which clears both the local and the peer address
// flags.
SLPConditions ConditionsOf(Setting setting)
{
    SLPConditions conditions;
    conditions.directAllowed = setting != Setting::NoDirect;
    conditions.localAddressKnown = setting != Setting::NoAddress;
    conditions.peerAddressUsable = setting != Setting::NoAddress;
    conditions.offerRoomLeft = setting != Setting::OffersFull;
    conditions.ownPictureAsked = setting == Setting::OwnPicture;
    return conditions;
}

// Builds a real SLPMessage and reads it back through SLPEnvelope::Read, so each case also
// exercises parsing of the start line, Content-Type and fields. Every message carries the same
// Call-ID, and fields go in vector order.
SLPEnvelope Message(const wxString& startLine, const char* contentType, const Fields& fields)
{
    SLPMessage slp;
    slp.SetStartLine(startLine);
    slp.AddHeader(wxT("Call-ID"), wxT("{C0FFEE00-0000-0000-0000-000000000001}"));
    slp.AddHeader(wxT("Content-Type"), contentType);
    for (const auto& field : fields)
        slp.AddField(field.first, field.second);
    return SLPEnvelope::Read(slp);
}

const Fields kFileOffer = {{"EUF-GUID", kFileTransferEufGuid}, {"AppID", "2"}, {"SessionID", "77"},
                           {"Context", kContext}};
// Cases copy this and change entries by position (2 is Listening, 4 the port, 5 the nonce), so
// reordering the list changes what those cases test.
const Fields kListening = {{"SessionID", "77"},          {"Bridge", "TCPv1"},     {"Listening", "true"},
                           {"IPv4Internal-Addrs", "10.0.0.5"}, {"IPv4Internal-Port", "2899"}, {"Nonce", kNonce}};

// A context naming a 100-byte picture of alice; whether it is this side's picture comes from
// Setting::OwnPicture, not from comparing objects.
const wxString kPictureContext = DisplayPictureApplication::MakeContext(
    MakePictureObject(wxT("alice@example.com"), std::vector<uint8_t>(100, 7), wxT("0")));
const Fields kPictureRequest = {{"EUF-GUID", kDisplayPictureGuid}, {"AppID", "1"}, {"SessionID", "77"},
                                {"Context", kPictureContext}};

struct Case
{
    const char* what;
    wxString startLine;
    const char* contentType;
    Fields fields;
    Known known;
    Setting setting;
    // The whole action sequence, compared as a vector, so both order and count matter.
    std::vector<SLPAction> expected;
};

} // namespace

TEST(SLPNegotiation, EachMessageKindLeadsToItsSteps)
{
    const char* session = kSlpSessionRequestBody;
    const char* transReq = kSlpTransportRequestBody;
    const char* transResp = kSlpTransportResponseBody;
    const Fields tcp = {{"SessionID", "77"}, {"Bridges", "TCPv1"}};
    const Fields notListening = {{"SessionID", "77"}, {"Listening", "false"},
                                 {"Nonce", "{00000000-0000-0000-0000-000000000000}"}};
    // Index 0 is EUF-GUID, so this case shows the GUID is matched regardless of letter case.
    Fields lowerGuid = kFileOffer;
    lowerGuid[0].second = wxString(kFileTransferEufGuid).Lower();
    Fields capitals = kListening;
    capitals[2].second = wxT("TRUE");
    Fields zeroNonce = kListening;
    zeroNonce[5].second = wxT("{00000000-0000-0000-0000-000000000000}");
    Fields noPort = kListening;
    noPort[4].second = wxT("0");

    // Every expected sequence starts with Acknowledge, malformed and unknown messages included. A
    // 200 OK to this side's offer proposes a direct path even with direct connections off. A
    // not-listening answer makes the sender offer to listen, then fall back to switchboard data
    // once it already has (OwnReverseTried). The receiver answers it with nothing more.
    const Case cases[] = {
        // Offers.
        {"file offer", kInvite, session, kFileOffer, Known::Nothing, Setting::Direct, {A::Acknowledge, A::TakeOffer}},
        {"file offer, GUID in lower case", kInvite, session, lowerGuid, Known::Nothing, Setting::Direct,
         {A::Acknowledge, A::TakeOffer}},
        {"file offer beyond the caps", kInvite, session, kFileOffer, Known::Nothing, Setting::OffersFull,
         {A::Acknowledge, A::DeclineOffer}},
        {"file offer for a session id in use", kInvite, session, kFileOffer, Known::Stranger, Setting::Direct,
         {A::Acknowledge}},
        {"offer of an unknown application", kInvite, session,
         {{"EUF-GUID", "{00000000-1111-2222-3333-444444444444}"}, {"AppID", "9"}, {"SessionID", "77"},
          {"Context", kContext}},
         Known::Nothing, Setting::Direct, {A::Acknowledge}},
        // Display pictures.
        {"request for this side's picture", kInvite, session, kPictureRequest, Known::Nothing, Setting::OwnPicture,
         {A::Acknowledge, A::ServePicture}},
        {"request for another picture", kInvite, session, kPictureRequest, Known::Nothing, Setting::Direct,
         {A::Acknowledge, A::DeclineOffer}},
        {"picture request while file offers are full", kInvite, session, kPictureRequest, Known::Nothing,
         Setting::OffersFull, {A::Acknowledge, A::DeclineOffer}},
        {"picture request whose context is a file's", kInvite, session,
         {{"EUF-GUID", kDisplayPictureGuid}, {"AppID", "1"}, {"SessionID", "77"}, {"Context", kContext}},
         Known::Nothing, Setting::OwnPicture, {A::Acknowledge}},
        {"picture request for a session id in use", kInvite, session, kPictureRequest, Known::Stranger,
         Setting::OwnPicture, {A::Acknowledge}},
        {"200 OK to our picture request", kOk, session, {{"SessionID", "77"}}, Known::PictureAsked, Setting::Direct,
         {A::Acknowledge, A::AwaitPictureData}},
        {"200 OK again while the picture comes", kOk, session, {{"SessionID", "77"}}, Known::PictureComing,
         Setting::Direct, {A::Acknowledge}},
        {"603 to our picture request", kDecline, session, {{"SessionID", "77"}}, Known::PictureAsked,
         Setting::Direct, {A::Acknowledge, A::EndSession}},
        {"BYE while the picture comes", kBye, session, {{"SessionID", "77"}}, Known::PictureComing, Setting::Direct,
         {A::Acknowledge, A::EndSession}},
        {"transport request for a picture", kInvite, kSlpTransportRequestBody,
         {{"SessionID", "77"}, {"Bridges", "TCPv1"}}, Known::PictureComing, Setting::Direct,
         {A::Acknowledge, A::AnswerNotListening}},
        {"listening answer for a picture", kOk, kSlpTransportResponseBody, kListening, Known::PictureComing,
         Setting::Direct, {A::Acknowledge}},
        {"offer naming no application", kInvite, session, {{"SessionID", "77"}, {"Context", kContext}},
         Known::Nothing, Setting::Direct, {A::Acknowledge}},
        {"file offer whose context does not read", kInvite, session,
         {{"EUF-GUID", kFileTransferEufGuid}, {"SessionID", "77"}, {"Context", "not base64!"}}, Known::Nothing,
         Setting::Direct, {A::Acknowledge}},
        {"file offer without a session id", kInvite, session,
         {{"EUF-GUID", kFileTransferEufGuid}, {"SessionID", "x"}, {"Context", kContext}}, Known::Nothing,
         Setting::Direct, {A::Acknowledge}},
        // Answers to this side's offer.
        {"200 OK to our offer", kOk, session, {{"SessionID", "77"}}, Known::OwnOffer, Setting::Direct,
         {A::Acknowledge, A::ProposeDirectPath}},
        {"200 OK to our offer, direct off", kOk, session, {{"SessionID", "77"}}, Known::OwnOffer, Setting::NoDirect,
         {A::Acknowledge, A::ProposeDirectPath}},
        {"200 OK to an offer already accepted", kOk, session, {{"SessionID", "77"}}, Known::OwnAccepted,
         Setting::Direct, {A::Acknowledge}},
        {"200 OK to the peer's own offer", kOk, session, {{"SessionID", "77"}}, Known::TheirOffer, Setting::Direct,
         {A::Acknowledge}},
        {"200 OK from a stranger", kOk, session, {{"SessionID", "77"}}, Known::Stranger, Setting::Direct,
         {A::Acknowledge}},
        {"603 decline", kDecline, session, {{"SessionID", "77"}}, Known::OwnOffer, Setting::Direct,
         {A::Acknowledge, A::EndSession}},
        {"603 decline for no transfer", kDecline, session, {{"SessionID", "77"}}, Known::Nothing, Setting::Direct,
         {A::Acknowledge}},
        // Ends.
        {"BYE", kBye, session, {{"SessionID", "77"}}, Known::TheirAccepted, Setting::Direct,
         {A::Acknowledge, A::EndSession}},
        {"BYE with a close body", kBye, kSlpSessionCloseBody, {{"SessionID", "77"}}, Known::OwnAccepted,
         Setting::Direct, {A::Acknowledge, A::EndSession}},
        {"BYE from a stranger", kBye, session, {{"SessionID", "77"}}, Known::Stranger, Setting::Direct,
         {A::Acknowledge}},
        // The peer asks for a direct connection.
        {"transport request", kInvite, transReq, tcp, Known::TheirAccepted, Setting::Direct,
         {A::Acknowledge, A::AnswerListening}},
        {"transport request, direct off", kInvite, transReq, tcp, Known::TheirAccepted, Setting::NoDirect,
         {A::Acknowledge, A::AnswerNotListening}},
        {"transport request, no own address", kInvite, transReq, tcp, Known::TheirAccepted, Setting::NoAddress,
         {A::Acknowledge, A::AnswerNotListening}},
        {"transport request without TCP", kInvite, transReq, {{"SessionID", "77"}, {"Bridges", "SBBridge"}},
         Known::TheirAccepted, Setting::Direct, {A::Acknowledge, A::AnswerNotListening}},
        {"transport request for no transfer", kInvite, transReq, tcp, Known::Nothing, Setting::Direct,
         {A::Acknowledge, A::AnswerNotListening}},
        {"transport request before the user answered", kInvite, transReq, tcp, Known::TheirOffer, Setting::Direct,
         {A::Acknowledge, A::AnswerNotListening}},
        {"transport request while connecting", kInvite, transReq, tcp, Known::OwnAcceptedBusy, Setting::Direct,
         {A::Acknowledge, A::AnswerNotListening}},
        // Its answer.
        {"listening answer", kOk, transResp, kListening, Known::OwnAccepted, Setting::Direct,
         {A::Acknowledge, A::ConnectToPeer}},
        {"listening answer in capitals", kOk, transResp, capitals, Known::TheirAccepted, Setting::Direct,
         {A::Acknowledge, A::ConnectToPeer}},
        {"sender offers to listen", kInvite, transResp, kListening, Known::TheirAccepted, Setting::Direct,
         {A::Acknowledge, A::ConnectToPeer}},
        {"listening answer, direct off", kOk, transResp, kListening, Known::OwnAccepted, Setting::NoDirect,
         {A::Acknowledge, A::StartSwitchboardData}},
        {"listening answer, unusable addresses", kOk, transResp, kListening, Known::OwnAccepted, Setting::NoAddress,
         {A::Acknowledge, A::StartSwitchboardData}},
        {"listening answer with a zero nonce", kOk, transResp, zeroNonce, Known::OwnAccepted, Setting::Direct,
         {A::Acknowledge, A::OfferToListen}},
        {"listening answer with port 0", kOk, transResp, noPort, Known::OwnAccepted, Setting::Direct,
         {A::Acknowledge, A::OfferToListen}},
        {"not listening, to the sender", kOk, transResp, notListening, Known::OwnAccepted, Setting::Direct,
         {A::Acknowledge, A::OfferToListen}},
        {"not listening, sender offered already", kOk, transResp, notListening, Known::OwnReverseTried,
         Setting::Direct, {A::Acknowledge, A::StartSwitchboardData}},
        {"not listening, to the receiver", kOk, transResp, notListening, Known::TheirAccepted, Setting::Direct,
         {A::Acknowledge}},
        {"answer while connecting", kOk, transResp, kListening, Known::OwnAcceptedBusy, Setting::Direct,
         {A::Acknowledge}},
        {"answer before acceptance", kOk, transResp, kListening, Known::OwnOffer, Setting::Direct, {A::Acknowledge}},
        // Malformed or unknown: received, nothing more.
        {"no start line", wxString(), session, kFileOffer, Known::Nothing, Setting::Direct, {A::Acknowledge}},
        {"INVITE without MSNMSGR", "INVITE bob@example.com MSNSLP/1.0", session, kFileOffer, Known::Nothing,
         Setting::Direct, {A::Acknowledge}},
        {"INVITE of another version", "INVITE MSNMSGR:bob@example.com MSNSLP/2.0", session, kFileOffer,
         Known::Nothing, Setting::Direct, {A::Acknowledge}},
        {"INVITE inside another word", "XINVITE MSNMSGR:bob@example.com MSNSLP/1.0", session, kFileOffer,
         Known::Nothing, Setting::Direct, {A::Acknowledge}},
        {"unknown method", "ACK MSNMSGR:bob@example.com MSNSLP/1.0", session, {{"SessionID", "77"}},
         Known::OwnAccepted, Setting::Direct, {A::Acknowledge}},
        {"status without a code", "MSNSLP/1.0 OK", session, {{"SessionID", "77"}}, Known::OwnOffer,
         Setting::Direct, {A::Acknowledge}},
        {"other status", "MSNSLP/1.0 500 Internal Error", session, {{"SessionID", "77"}}, Known::OwnOffer,
         Setting::Direct, {A::Acknowledge}},
        {"200 OK with an unknown body", kOk, "text/plain", {{"SessionID", "77"}}, Known::OwnOffer, Setting::Direct,
         {A::Acknowledge}},
        {"INVITE with an unknown body", kInvite, "text/plain", kFileOffer, Known::Nothing, Setting::Direct,
         {A::Acknowledge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is judged from its message, facts and conditions alone; no transfer object
        // exists.
        const SLPDecision decision =
            NegotiateSLP(Message(c.startLine, c.contentType, c.fields), FactsOf(c.known), ConditionsOf(c.setting));
        EXPECT_EQ(c.expected, decision.actions);
        // An application row is expected only when the second action takes a file offer or serves
        // a picture. TakeOffer pairs with the file transfer row and ServePicture with the display
        // picture row. Every other case must leave it null.
        const bool takes = decision.actions.size() > 1 && decision.actions[1] == A::TakeOffer;
        const bool serves = decision.actions.size() > 1 && decision.actions[1] == A::ServePicture;
        EXPECT_EQ(takes ? &FileTransferApplicationRow() : serves ? &DisplayPictureApplicationRow() : nullptr,
                  decision.application);
    }
}

TEST(DisplayPictureApplication, ContextNamesOnePictureObject)
{
    // Making and then reading this object's context must give back an object that SamePicture
    // accepts.
    const MsnObject object = MakePictureObject(wxT("alice@example.com"), std::vector<uint8_t>(100, 7), wxT("0"));
    const wxString context = DisplayPictureApplication::MakeContext(object);
    const auto read = DisplayPictureApplication::ReadContext(context);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(DisplayPictureApplication::SamePicture(object, *read));

    // Base64 of the string's bytes as they are, with no terminator unless the case appends one.
    auto encode = [](const std::string& text) { return wxString::FromUTF8(Base64EncodeBytes({text.begin(), text.end()})); };
    const std::string xml = object.xml.ToStdString();
    std::string emoticon = xml;
    // Requires Type="3" in the object's XML; changing it to 2 makes an emoticon, which ReadContext
    // must refuse.
    emoticon.replace(emoticon.find("Type=\"3\""), 8, "Type=\"2\"");
    std::string pathLike = xml;
    // Points just past the seven characters of SHA1D="; the value up to the next quote becomes a
    // relative path.
    const size_t sha1 = pathLike.find("SHA1D=\"") + 7;
    pathLike.replace(sha1, pathLike.find('"', sha1) - sha1, "../../x");
    // Only the XML without a trailing NUL is expected to be taken; the other cases append a NUL,
    // are not Base64 or are not an object. wxString('A', 8000) is 8000 copies of one letter.
    const struct
    {
        const char* what;
        wxString context;
        bool taken;
    } cases[] = {
        {"without its NUL", encode(xml), true},
        {"not Base64", wxT("not base64!"), false},
        {"not an object", encode("<html>\0"), false},
        {"an emoticon", encode(emoticon + std::string(1, '\0')), false},
        {"a path-like SHA1D", encode(pathLike + std::string(1, '\0')), false},
        {"longer than any object", wxString('A', 8000), false},
        {"empty", wxString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.taken, DisplayPictureApplication::ReadContext(c.context).has_value());
    }
    MsnObject other = object;
    // Changing only SHA1D makes SamePicture false, so the digest is part of the comparison.
    other.sha1d = wxT("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    EXPECT_FALSE(DisplayPictureApplication::SamePicture(object, other));
}
