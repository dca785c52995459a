/*
 * Checks the bytes that outgoing commands write. Each OutCommand subclass serializes to its code,
 * its transaction id, its parameters and CRLF, with display text percent-encoded and handshake
 * values written unchanged. It also checks the transaction counter shared with CommandFactory.
 * Each outgoing command draws the next id when it is built, PNG draws none, and draws from several
 * threads never repeat. Wire is the common route: Serialize into a ByteBuffer, then read it back
 * as a std::string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "util/ByteBuffer.h"
#include "commands/CommandFactory.h"
#include "commands/InCommands.h"
#include "commands/MsnList.h"
#include "commands/OutCommands.h"

namespace
{
std::string Wire(const MsnCommand& command)
{
    ByteBuffer buffer;
    command.Serialize(buffer);
    return buffer.ToStdString();
}
} // namespace

TEST(OutCommands, LinesAsWritten)
{
    OutCommandVER ver;
    // The expected id is read from the object, because the counter is shared by every test and its
    // absolute value depends on which tests ran first.
    EXPECT_EQ(Wire(ver), "VER " + std::to_string(ver.GetTransactionId()) + " MSNP10 CVR0\r\n");

    OutCommandXFR xfr;
    EXPECT_EQ(Wire(xfr), "XFR " + std::to_string(xfr.GetTransactionId()) + " SB\r\n");

    // CAL writes the address's UTF-8 bytes as they are, with no percent-encoding.
    OutCommandCAL cal(wxString::FromUTF8("B\xc3\xb6" "b")); // written unchanged, as UTF-8
    EXPECT_EQ(Wire(cal), "CAL " + std::to_string(cal.GetTransactionId()) + " B\xc3\xb6" "b\r\n");

    OutCommandCVR cvr(wxT("me@x.y"));
    EXPECT_EQ(Wire(cvr), "CVR " + std::to_string(cvr.GetTransactionId()) + " "
                             + std::string(OutCommandCVR::ClientDescription().utf8_str()) + " me@x.y\r\n");
}

// Every command with parameters, built whole from typed values.
TEST(OutCommands, BuiltFromTypedValues)
{
    // Building inside a lambda means each command draws its id only when the loop reaches it, not
    // when the table is set up.
    struct Case
    {
        std::function<std::unique_ptr<MsnCommand>()> build;
        const char* line; // after the transaction id
    };
    // PRP, ADG and REG percent-encode spaces and non-ASCII bytes, with PRP using lowercase hex as
    // in %c3%b6. ADC, REM, SYN and the handshake commands write their values unchanged.
    const Case cases[] = {
        {[] { return std::make_unique<OutCommandCHG>(wxT("NLN")); }, "CHG NLN 268435456"},
        {[] { return std::make_unique<OutCommandPRP>(wxString::FromUTF8("B\xc3\xb6" "b Bo")); }, "PRP MFN B%c3%b6b%20Bo"},
        {[] { return std::make_unique<OutCommandSYN>(wxT("12 34")); }, "SYN 12 34"},
        {[] { return std::make_unique<OutCommandADC>(MsnList::Forward, wxT("a@x.y"), wxT("a@x.y")); },
         "ADC FL N=a@x.y F=a@x.y"},
        {[] { return std::make_unique<OutCommandADC>(MsnList::Allow, wxT("a@x.y")); }, "ADC AL N=a@x.y"},
        {[] { return std::make_unique<OutCommandADC>(MsnList::Block, wxT("a@x.y")); }, "ADC BL N=a@x.y"},
        {[] { return std::make_unique<OutCommandADC>(OutCommandADC::ToGroup(wxT("c-1"), wxT("g1"))); },
         "ADC FL C=c-1 g1"},
        {[] { return std::make_unique<OutCommandREM>(MsnList::Forward, wxT("c-1")); }, "REM FL c-1"},
        {[] { return std::make_unique<OutCommandREM>(MsnList::Forward, wxT("c-1"), wxT("g1")); }, "REM FL c-1 g1"},
        {[] { return std::make_unique<OutCommandREM>(MsnList::Allow, wxT("a@x.y")); }, "REM AL a@x.y"},
        {[] { return std::make_unique<OutCommandREM>(MsnList::Block, wxT("a@x.y")); }, "REM BL a@x.y"},
        {[] { return std::make_unique<OutCommandADG>(wxT("My Friends")); }, "ADG My%20Friends 0"},
        {[] { return std::make_unique<OutCommandRMG>(wxT("g1")); }, "RMG g1"},
        {[] { return std::make_unique<OutCommandREG>(wxT("g1"), wxT("Old Pals")); }, "REG g1 Old%20Pals"},
        // The sign-in handshake and the switchboard: values go out unchanged.
        {[] { return std::make_unique<OutCommandNotifyUSR>(wxT("me@x.y")); }, "USR TWN I me@x.y"},
        {[] { return std::make_unique<OutCommandAuthUSR>(wxT("t=ab&p=cd")); }, "USR TWN S t=ab&p=cd"},
        {[] { return std::make_unique<OutCommandQRY>(wxT("msmsgs@msnmsgr.com"), 32); }, "QRY msmsgs@msnmsgr.com 32"},
        {[] { return std::make_unique<OutCommandSwitchUSR>(wxT("me@x.y"), wxT("17262740.1050826919.32308")); },
         "USR me@x.y 17262740.1050826919.32308"},
        {[] { return std::make_unique<OutCommandANS>(wxT("me@x.y"), wxT("849102291.520491113"), wxT("11752013")); },
         "ANS me@x.y 849102291.520491113 11752013"},
        {[] { return std::make_unique<OutCommandCAL>(wxT("bob@x.y")); }, "CAL bob@x.y"},
        {[] { return std::make_unique<OutCommandMSG>(wxT("A"), 133); }, "MSG A 133"},
        {[] { return std::make_unique<OutCommandMSG>(wxT("D"), 1664); }, "MSG D 1664"},
    };
    for (const Case& c : cases) {
        const auto command = c.build();
        std::string expected = c.line;
        // The id goes after the first word. For example, "CHG NLN 268435456" with id 42 becomes
        // "CHG 42 NLN 268435456".
        expected.insert(expected.find(' '), " " + std::to_string(command->GetTransactionId()));
        EXPECT_EQ(Wire(*command), expected + "\r\n") << c.line;
    }
}

TEST(OutCommands, PngHasNoIdAndDrawsNone)
{
    // NextTransactionId draws an id itself, so two draws with a PNG built between them differ by
    // exactly one only if the PNG drew nothing.
    const int before = CommandFactory::NextTransactionId();
    OutCommandPNG png;
    EXPECT_EQ(Wire(png), "PNG\r\n");
    EXPECT_EQ(png.GetTransactionId(), -1);
    EXPECT_EQ(CommandFactory::NextTransactionId(), before + 1);
}

TEST(OutCommands, ConsecutiveCommandsGetConsecutiveIds)
{
    // Two commands built back to back get consecutive ids only while no other thread draws from
    // the counter in between.
    OutCommandSYN syn(wxT("0 0"));
    OutCommandCAL cal(wxT("bob@x.y")); // a switchboard command shares the counter
    EXPECT_EQ(cal.GetTransactionId(), syn.GetTransactionId() + 1);
    EXPECT_GT(syn.GetTransactionId(), 0);
}

TEST(OutCommands, ParameterWithSpaceGoesOutAsTwoWords)
{
    // The space inside "0 0" is not escaped, so parsing the written line back yields two
    // parameters, not one.
    OutCommandSYN syn(wxT("0 0"));
    const std::string wire = Wire(syn);
    EXPECT_EQ(wire, "SYN " + std::to_string(syn.GetTransactionId()) + " 0 0\r\n");

    auto echoed = CommandFactory::CreateIncoming(wxString::FromUTF8(wire.c_str()));
    EXPECT_EQ(echoed->GetParamCount(), 2u);
}

TEST(OutCommands, ClientDescriptionShape)
{
    const wxString description = OutCommandCVR::ClientDescription();
    EXPECT_TRUE(description.StartsWith(wxT("0x0412 "))) << description;
    EXPECT_TRUE(description.EndsWith(wxT(" x86 Wrenlax 0.1 MSMSGS"))) << description;
    // Six spaces mean seven words: the fixed "0x0412" at the start, the four fixed words at the
    // end, and two words between them.
    EXPECT_EQ(description.Freq(' '), 6) << description;
}

TEST(TransactionIds, UniqueAcrossThreads)
{
    // Eight threads each draw 2000 ids, for 16000 in all.
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kPerThread; ++i) {
                OutCommandMSG msg(wxT("N"), 0);
                drawn[t].push_back(msg.GetTransactionId());
                // Creating incoming commands at the same time is safe too.
                auto ack = CommandFactory::CreateIncoming(wxT("ACK 5"));
                // A wrong class pushes -1, which would break the rising order within a thread and
                // is also counted separately below.
                if (dynamic_cast<InCommandACK*>(ack.get()) == nullptr)
                    drawn[t].push_back(-1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<int> all;
    for (const auto& ids : drawn) {
        // Each thread's draws must strictly rise, because a thread builds its commands one after
        // another from a single counter.
        for (size_t i = 1; i < ids.size(); ++i)
            ASSERT_LT(ids[i - 1], ids[i]); // rising within each thread
        all.insert(ids.begin(), ids.end());
    }
    // The set reaches 16000 entries only if no id was drawn twice in any pair of threads.
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
    EXPECT_EQ(all.count(-1), 0u);
}
