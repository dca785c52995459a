/*
 * Checks the typed accessors of the incoming command classes. Each literal line goes through
 * CommandFactory::CreateIncoming, and the class splits its words into fields such as address,
 * friendly name, contact id, list bits, group ids, host and port, percent-decoding the display
 * names. Parse casts the result to the expected class and fails the test if it is not. The tables
 * cover the optional and versioned word forms a reply may take and how missing words read.
 */
#include <gtest/gtest.h>

#include "commands/CommandFactory.h"
#include "commands/InCommands.h"

namespace
{
// On a wrong class Parse records a failure and returns a default-constructed T, so the caller's
// accessor calls still run without a null object. T must therefore be default-constructible.
template <class T>
std::unique_ptr<T> Parse(const char* line)
{
    std::unique_ptr<MsnCommand> command = CommandFactory::CreateIncoming(wxString::FromUTF8(line));
    T* typed = dynamic_cast<T*>(command.get());
    if (typed == nullptr) {
        ADD_FAILURE() << line << " did not give the expected class";
        return std::make_unique<T>();
    }
    // The factory's pointer gives up ownership before the typed pointer takes it, so exactly one
    // unique_ptr ever deletes the object.
    command.release();
    return std::unique_ptr<T>(typed);
}
} // namespace

TEST(InCommandLST, LongAndShortForms)
{
    // In the full form, N=, F= and C= are read by prefix, 11 gives the list bits, and the last
    // word is split on commas into group ids.
    const auto full = Parse<InCommandLST>("LST N=a F=b C=c 11 g1,g2");
    EXPECT_EQ(full->GetAddress(), wxT("a"));
    EXPECT_EQ(full->GetFriendlyName(), wxT("b"));
    EXPECT_EQ(full->GetContactId(), wxT("c"));
    EXPECT_EQ(full->GetListBits(), 11);
    EXPECT_EQ(full->GetGroupIds(), (std::vector<wxString>{wxT("g1"), wxT("g2")}));

    // With only N= and the bits, every missing field reads empty and the group list is empty.
    const auto shortForm = Parse<InCommandLST>("LST N=a 4");
    EXPECT_EQ(shortForm->GetAddress(), wxT("a"));
    EXPECT_EQ(shortForm->GetContactId(), wxString());
    EXPECT_EQ(shortForm->GetFriendlyName(), wxString());
    EXPECT_EQ(shortForm->GetListBits(), 4);
    EXPECT_TRUE(shortForm->GetGroupIds().empty());

    const auto namedOffList = Parse<InCommandLST>("LST N=a F=Al%20B 10");
    EXPECT_EQ(namedOffList->GetFriendlyName(), wxT("Al B"));
    EXPECT_EQ(namedOffList->GetContactId(), wxString());
    EXPECT_EQ(namedOffList->GetListBits(), 10);

    // With no group word after the bits, the group list stays empty.
    const auto noGroups = Parse<InCommandLST>("LST N=a F=My%20Name=x C=c 3");
    EXPECT_EQ(noGroups->GetFriendlyName(), wxT("My Name=x")); // only the first "=" splits
    EXPECT_TRUE(noGroups->GetGroupIds().empty());
}

TEST(InCommandPRP, WithAndWithoutLeadingNumber)
{
    // The optional number after PRP is skipped, so both forms give the same name and decoded
    // value.
    for (const char* line : {"PRP 12 MFN Bob%20B", "PRP MFN Bob%20B"}) {
        const auto command = Parse<InCommandPRP>(line);
        EXPECT_EQ(command->GetPropertyName(), wxT("MFN")) << line;
        EXPECT_EQ(command->GetPropertyValue(), wxT("Bob B")) << line;
    }
}

TEST(InCommandADC, AddressNameIdAndGroupByForm)
{
    // In the AL row the contact id falls back to the address. In the RL row the word "F=Al" gives
    // both the name and the group id. A bare "ADC 8" reads every field as empty.
    const struct
    {
        const char* line;
        const char* list;
        const char* address;
        const char* name;
        const char* contactId;
        const char* groupId;
    } cases[] = {
        {"ADC 5 FL N=a@b.c F=Al%20B C=id-1", "FL", "a@b.c", "Al B", "id-1", ""},
        {"ADC 6 FL C=id-1 g-7", "FL", "", "", "id-1", "g-7"},
        {"ADC 7 AL N=a@b.c", "AL", "a@b.c", "", "a@b.c", ""},
        {"ADC 0 RL N=a@b.c F=Al", "RL", "a@b.c", "Al", "a@b.c", "F=Al"},
        {"ADC 8", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto command = Parse<InCommandADC>(c.line);
        EXPECT_EQ(command->GetList(), wxString(c.list));
        EXPECT_EQ(command->GetAddress(), wxString(c.address));
        EXPECT_EQ(command->GetFriendlyName(), wxString(c.name));
        EXPECT_EQ(command->GetContactId(), wxString(c.contactId));
        EXPECT_EQ(command->GetGroupId(), wxString(c.groupId));
    }
}

// RMG, REG and ADG may carry a version number after the id and a trailing 0, and every combination
// must give the same id and name. The loop tells the classes apart with dynamic_cast.
TEST(GroupReplies, ShortAndVersionedForms)
{
    const struct
    {
        const char* line;
        const char* groupId;
        const char* groupName; // nullptr: the command has none
    } cases[] = {
        {"RMG 9 g-1", "g-1", nullptr},
        {"RMG 9 120 g-1", "g-1", nullptr},
        {"REG 9 g-1 New%20Name", "g-1", "New Name"},
        {"REG 9 120 g-1 New%20Name 0", "g-1", "New Name"},
        {"REG 9 120 g-1 New%20Name", "g-1", "New Name"},
        {"REG 9 g-1 New%20Name 0", "g-1", "New Name"},
        {"ADG 9 Friends g-2", "g-2", "Friends"},
        {"ADG 9 121 Friends g-2 0", "g-2", "Friends"},
        {"ADG 9 121 Friends g-2", "g-2", "Friends"},
        {"ADG 9 Friends g-2 0", "g-2", "Friends"},
        {"ADG 7 Interop%201797121258 a92b4483-550a-4450-b991-6171d0e11aea 0",
         "a92b4483-550a-4450-b991-6171d0e11aea", "Interop 1797121258"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto command = CommandFactory::CreateIncoming(c.line);
        if (auto* rmg = dynamic_cast<InCommandRMG*>(command.get())) {
            EXPECT_EQ(rmg->GetGroupId(), wxString(c.groupId));
        } else if (auto* reg = dynamic_cast<InCommandREG*>(command.get())) {
            EXPECT_EQ(reg->GetGroupId(), wxString(c.groupId));
            EXPECT_EQ(reg->GetGroupName(), wxString(c.groupName));
        } else if (auto* adg = dynamic_cast<InCommandADG*>(command.get())) {
            EXPECT_EQ(adg->GetGroupId(), wxString(c.groupId));
            EXPECT_EQ(adg->GetGroupName(), wxString(c.groupName));
        } else {
            ADD_FAILURE() << "unexpected class";
        }
    }
}

TEST(ServerGrants, XfrAndRngAddresses)
{
    const auto ns = Parse<InCommandXFR>("XFR 3 NS 207.46.1.2:1863 0 10.0.0.1:1863");
    EXPECT_EQ(ns->GetServerType(), wxT("NS"));
    EXPECT_EQ(ns->GetHost(), wxT("207.46.1.2"));
    EXPECT_EQ(ns->GetPort(), 1863);

    // For the SB form, the cookie is the word after CKI.
    const auto sb = Parse<InCommandXFR>("XFR 10 SB 127.0.0.1:4000 CKI 1743.1234");
    EXPECT_EQ(sb->GetServerType(), wxT("SB"));
    EXPECT_EQ(sb->GetPort(), 4000);
    EXPECT_EQ(sb->GetCookie(), wxT("1743.1234"));

    // RNG's first word after the code is read as the session id, and the inviter's name is
    // percent-decoded.
    const auto rng = Parse<InCommandRNG>("RNG 1122 sb.host:1864 CKI 8.9 bob@x.y Bob%20Z");
    EXPECT_EQ(rng->GetSessionId(), wxT("1122"));
    EXPECT_EQ(rng->GetHost(), wxT("sb.host"));
    EXPECT_EQ(rng->GetPort(), 1864);
    EXPECT_EQ(rng->GetCookie(), wxT("8.9"));
    EXPECT_EQ(rng->GetInviter(), wxT("bob@x.y"));
    EXPECT_EQ(rng->GetInviterName(), wxT("Bob Z"));
}

TEST(ServerGrants, HostAndPortParsing)
{
    const struct
    {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"h:1863", "h", 1863}, {"h", "h", 1863},        {"h:", "h", 1863},
        {"h:80x", "h", 80},    {"h:99999", "h", 0},     {"h:-1", "h", 0},
        {"h:1:2", "h", 1},     {":5", "", 5},           {"", "", 1863},
    };
    for (const auto& c : cases) {
        const ServerAddress address = ParseServerAddress(c.text);
        EXPECT_EQ(address.host, wxString(c.host)) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
    }
}

TEST(SignInReplies, UsrSynAndPresence)
{
    // USR with OK reports success and takes the account from the word after OK.
    const auto ok = Parse<InCommandUSR>("USR 7 OK me@x.y 1 0");
    EXPECT_TRUE(ok->IsOk());
    EXPECT_EQ(ok->GetAccount(), wxT("me@x.y"));
    // The challenge keeps its escapes: the login server compares it verbatim.
    const auto twn = Parse<InCommandUSR>("USR 4 TWN S lc=1033,id=507,ru=http%3A%2F%2Fm%2Ecom");
    EXPECT_FALSE(twn->IsOk());
    EXPECT_EQ(twn->GetChallenge(), wxT("lc=1033,id=507,ru=http%3A%2F%2Fm%2Ecom"));

    // The list version is two words joined by a single space, and the contact and group counts
    // follow it.
    const auto syn = Parse<InCommandSYN>("SYN 8 2005-04-23T18:57:44.8130000-07:00 2005-04-23T18:57:54.2070000-07:00 3 2");
    EXPECT_EQ(syn->GetListVersion(), wxT("2005-04-23T18:57:44.8130000-07:00 2005-04-23T18:57:54.2070000-07:00"));
    EXPECT_EQ(syn->GetContactCount(), 3);
    EXPECT_EQ(syn->GetGroupCount(), 2);

    const auto iln = Parse<InCommandILN>("ILN 9 AWY a@b.c A%20B 0");
    EXPECT_EQ(iln->GetStatus(), wxT("AWY"));
    EXPECT_EQ(iln->GetAddress(), wxT("a@b.c"));
    EXPECT_EQ(iln->GetFriendlyName(), wxT("A B"));

    // After the id 1, the numbers "1 2" come before the address, so the address is the third
    // parameter and the name the fourth.
    const auto iro = Parse<InCommandIRO>("IRO 1 1 2 c@d.e C%20D");
    EXPECT_EQ(iro->GetAddress(), wxT("c@d.e"));
    EXPECT_EQ(iro->GetFriendlyName(), wxT("C D"));
}
