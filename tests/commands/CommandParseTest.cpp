/*
 * Checks how CommandFactory::CreateIncoming turns one received text line into a command object.
 * The first word picks the class, and only some classes take the second word as a transaction id.
 * The remaining words are split on runs of spaces and percent-decoded into parameters. Each test
 * feeds literal lines and compares the dynamic class, the name, the id and the parameters,
 * including how the accessors answer for missing or non-numeric words.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "commands/CommandFactory.h"
#include "commands/InCommands.h"

namespace
{
// The (mangled) name of the command's dynamic class.
std::string ClassOf(const MsnCommand& command)
{
    // typeid on a reference to a polymorphic class gives the dynamic class, so comparing names
    // catches a line that fell back to a base or generic class. A mismatch prints both mangled
    // names.
    return typeid(command).name();
}

// Builds the expected parameter list from UTF-8 literals, so that non-ASCII expectations such as
// the decoded MSG name compare equal.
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
        const std::type_info& type;
        const char* name;
        int transactionId; // -1: class reads none
        std::vector<wxString> params;
    } cases[] = {
        {"CHL 0 987", typeid(InCommandCHL), "CHL", 0, Words({"987"})},
        {"NLN NLN someone My%20Name 268435456", typeid(InCommandNLN), "NLN", -1,
         Words({"NLN", "someone", "My Name", "268435456"})},
        {"911 5", typeid(InCommandOther), "911", -1, Words({"5"})},
        {"VER 1 MSNP10 CVR0", typeid(InCommandVER), "VER", 1, Words({"MSNP10", "CVR0"})},
        {"ver 1 MSNP10", typeid(InCommandOther), "ver", -1, Words({"1", "MSNP10"})}, // codes are case-sensitive
        {"ACK  12  ", typeid(InCommandACK), "ACK", 12, Words({})},                    // runs of spaces
        {"USR abc OK", typeid(InCommandUSR), "USR", 0, Words({"OK"})},                // non-numeric id reads 0
        {"NOT 123", typeid(InCommandOther), "NOT", -1, Words({"123"})},
        {"FIL x", typeid(InCommandFIL), "FIL", -1, Words({"x"})},
        {"MSG a@b.c Na%C3%AFve 12\r\n", typeid(InCommandMSG), "MSG", -1, Words({"a@b.c", "Na\xc3\xafve", "12"})},
        {"Other 1", typeid(InCommandOther), "Other", -1, Words({"1"})},
        {"", typeid(InCommandOther), "", -1, Words({})},
        {"   ", typeid(InCommandOther), "", -1, Words({})},
        {"LST", typeid(InCommandLST), "LST", -1, Words({})},
        {"CHG", typeid(InCommandCHG), "CHG", -1, Words({})},
    };
    // Worked cases from the table. "NLN NLN someone My%20Name 268435456" reads no id, so all four
    // later words become parameters and %20 decodes to a space. "ACK  12  " shows that runs of
    // spaces yield no empty parameters. "USR abc OK" consumes "abc" as id 0. An empty or blank
    // line still gives an InCommandOther with an empty name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The MSG case ends in "\r\n", and its last parameter is expected to be "12", so the line
        // ending never reaches the parameters.
        const std::unique_ptr<MsnCommand> command = CommandFactory::CreateIncoming(wxString::FromUTF8(c.line));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(ClassOf(*command), c.type.name());
        EXPECT_EQ(command->GetName(), wxString(c.name));
        // Classes marked -1 read no id, so their id is not checked at all.
        if (c.transactionId >= 0) {
            EXPECT_EQ(command->GetTransactionId(), c.transactionId);
        }
        EXPECT_EQ(command->GetParams(), c.params);
    }
}

// Runs every code the factory knows through the same line shape, so a code missing from the
// factory's table would show up as InCommandOther.
TEST(CreateIncoming, EveryCodeInTheTableHasItsClassAndIdFlag)
{
    const struct
    {
        const char* code;
        const std::type_info& type;
        bool readsTransactionId;
    } cases[] = {
        {"VER", typeid(InCommandVER), true},
        {"CVR", typeid(InCommandCVR), true},
        {"USR", typeid(InCommandUSR), true},
        {"XFR", typeid(InCommandXFR), true},
        {"CHL", typeid(InCommandCHL), true},
        {"SYN", typeid(InCommandSYN), true},
        {"LSG", typeid(InCommandLSG), false},
        {"LST", typeid(InCommandLST), false},
        {"ILN", typeid(InCommandILN), true},
        {"NLN", typeid(InCommandNLN), false},
        {"FLN", typeid(InCommandFLN), false},
        {"OUT", typeid(InCommandOUT), false},
        {"PRP", typeid(InCommandPRP), false},
        {"CHG", typeid(InCommandCHG), true},
        {"ADC", typeid(InCommandADC), true},
        {"ADG", typeid(InCommandADG), true},
        {"REM", typeid(InCommandREM), true},
        {"RMG", typeid(InCommandRMG), true},
        {"REG", typeid(InCommandREG), true},
        {"RNG", typeid(InCommandRNG), false},
        {"MSG", typeid(InCommandMSG), false},
        {"ACK", typeid(InCommandACK), true},
        {"NAK", typeid(InCommandNAK), true},
        {"CAL", typeid(InCommandCAL), true},
        {"JOI", typeid(InCommandJOI), false},
        {"ANS", typeid(InCommandANS), true},
        {"IRO", typeid(InCommandIRO), true},
        {"BYE", typeid(InCommandBYE), false},
        {"FIL", typeid(InCommandFIL), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // With " 7 p" appended, a class that reads an id takes 7 and keeps only "p", while a class
        // that reads none keeps both "7" and "p" as parameters.
        const auto command = CommandFactory::CreateIncoming(wxString(c.code) + wxT(" 7 p"));
        // The command is dereferenced without a null check, relying on the non-null result
        // asserted in the previous test.
        EXPECT_EQ(ClassOf(*command), c.type.name());
        EXPECT_EQ(command->GetName(), wxString(c.code));
        if (c.readsTransactionId) {
            EXPECT_EQ(command->GetTransactionId(), 7);
            EXPECT_EQ(command->GetParams(), Words({"p"}));
        } else {
            EXPECT_EQ(command->GetParams(), Words({"7", "p"}));
        }
    }
}

TEST(CreateIncoming, MissingParametersReadAsEmptyAndZero)
{
    // XFR takes "3" as its id, so no parameters remain. Any index, even 99, then reads as an empty
    // string or 0.
    const auto command = CommandFactory::CreateIncoming(wxT("XFR 3"));
    EXPECT_EQ(command->GetParam(0), wxString());
    EXPECT_EQ(command->GetParam(99), wxString());
    EXPECT_EQ(command->GetParamInt(5), 0);
    EXPECT_EQ(command->GetLastParam(), wxString());
}

TEST(CreateIncoming, ParamIntReadsLikeAtoi)
{
    // Parameters 0 to 4 are "12abc", "-7", "x5", "99999999999" and "%2042". FIL reads no id, so
    // "12abc" is index 0.
    const auto command = CommandFactory::CreateIncoming(wxT("FIL 12abc -7 x5 99999999999 %2042"));
    EXPECT_EQ(command->GetParamInt(0), 12);
    EXPECT_EQ(command->GetParamInt(1), -7);
    EXPECT_EQ(command->GetParamInt(2), 0);
    // The value overflows int, so the int reading is clamped to INT_MAX while the 64-bit reading
    // keeps it whole.
    EXPECT_EQ(command->GetParamInt(3), INT_MAX);
    EXPECT_EQ(command->GetParamInt64(3), 99999999999LL);
    EXPECT_EQ(command->GetParamInt(4), 42); // decoded " 42": leading blank skipped
}
