#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/CommandFactory.h"
#include "commands/InCommands.h"

namespace
{
// InCommandOther is deliberately absent from the class registry.
wxString ClassNameOf(const MsnCommand& command)
{
    if (dynamic_cast<const InCommandOther*>(&command) != nullptr)
        return wxT("InCommandOther");
    return command.GetClassInfo()->GetClassName();
}

std::vector<wxString> Words(std::initializer_list<const char*> words)
{
    std::vector<wxString> out;
    for (const char* w : words)
        out.push_back(wxString::FromUTF8(w));
    return out;
}
} // namespace

TEST(CreateIncoming, PicksClassAndSplitsFields)
{
    const struct
    {
        const char* line;
        const char* className;
        const char* name;
        int transactionId; // -1: class reads none
        std::vector<wxString> params;
    } cases[] = {
        {"CHL 0 987", "InCommandCHL", "CHL", 0, Words({"987"})},
        {"NLN NLN someone My%20Name 268435456", "InCommandNLN", "NLN", -1,
         Words({"NLN", "someone", "My Name", "268435456"})},
        {"911 5", "InCommandOther", "911", -1, Words({"5"})},
        {"VER 1 MSNP10 CVR0", "InCommandVER", "VER", 1, Words({"MSNP10", "CVR0"})},
        {"ver 1 MSNP10", "InCommandOther", "ver", -1, Words({"1", "MSNP10"})}, // codes are case-sensitive
        {"ACK  12  ", "InCommandACK", "ACK", 12, Words({})},                    // runs of spaces
        {"USR abc OK", "InCommandUSR", "USR", 0, Words({"OK"})},                // non-numeric id reads 0
        {"NOT 123", "InCommandOther", "NOT", -1, Words({"123"})},
        {"FIL x", "InCommandFIL", "FIL", -1, Words({"x"})},
        {"MSG a@b.c Na%C3%AFve 12\r\n", "InCommandMSG", "MSG", -1, Words({"a@b.c", "Na\xc3\xafve", "12"})},
        {"Other 1", "InCommandOther", "Other", -1, Words({"1"})},
        {"", "InCommandOther", "", -1, Words({})},
        {"   ", "InCommandOther", "", -1, Words({})},
        {"LST", "InCommandLST", "LST", -1, Words({})},
        {"CHG", "InCommandCHG", "CHG", -1, Words({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::unique_ptr<MsnCommand> command = CommandFactory::CreateIncoming(wxString::FromUTF8(c.line));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(ClassNameOf(*command), wxString(c.className));
        EXPECT_EQ(command->GetName(), wxString(c.name));
        if (c.transactionId >= 0) {
            EXPECT_EQ(command->GetTransactionId(), c.transactionId);
        }
        EXPECT_EQ(command->GetParams(), c.params);
    }
}

TEST(CreateIncoming, EveryRegisteredCodeHasItsClassAndIdFlag)
{
    const char* withId[] = {"VER", "CVR", "USR", "XFR", "CHL", "SYN", "ILN", "CHG", "ADC", "ADG",
                            "REM", "RMG", "REG", "ACK", "NAK", "CAL", "ANS", "IRO"};
    const char* withoutId[] = {"LSG", "LST", "NLN", "FLN", "PRP", "RNG", "MSG", "JOI", "BYE", "FIL"};
    for (const char* code : withId) {
        const auto command = CommandFactory::CreateIncoming(wxString(code) + wxT(" 7 p"));
        EXPECT_EQ(ClassNameOf(*command), wxT("InCommand") + wxString(code));
        EXPECT_EQ(command->GetTransactionId(), 7) << code;
        EXPECT_EQ(command->GetParams(), Words({"p"})) << code;
    }
    for (const char* code : withoutId) {
        const auto command = CommandFactory::CreateIncoming(wxString(code) + wxT(" 7 p"));
        EXPECT_EQ(ClassNameOf(*command), wxT("InCommand") + wxString(code));
        EXPECT_EQ(command->GetParams(), Words({"7", "p"})) << code;
    }
}

TEST(CreateIncoming, MissingParametersReadAsEmptyAndZero)
{
    const auto command = CommandFactory::CreateIncoming(wxT("XFR 3"));
    EXPECT_EQ(command->GetParam(0), wxString());
    EXPECT_EQ(command->GetParam(99), wxString());
    EXPECT_EQ(command->GetParamInt(5), 0);
    EXPECT_EQ(command->GetLastParam(), wxString());
}

TEST(CreateIncoming, ParamIntReadsLikeAtoi)
{
    const auto command = CommandFactory::CreateIncoming(wxT("FIL 12abc -7 x5 99999999999 %2042"));
    EXPECT_EQ(command->GetParamInt(0), 12);
    EXPECT_EQ(command->GetParamInt(1), -7);
    EXPECT_EQ(command->GetParamInt(2), 0);
    EXPECT_EQ(command->GetParamInt(3), INT_MAX);
    EXPECT_EQ(command->GetParamInt64(3), 99999999999LL);
    EXPECT_EQ(command->GetParamInt(4), 42); // decoded " 42": leading blank skipped
}
