// The program-wide table of addresses in use: one owner per address,
// compared without regard to case; an owner holds one address at a time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/AccountClaims.h"

namespace {

// Steps: "A+addr" owner A claims (expect true), "A+addr!" (expect
// refused), "A-" owner A releases, "addr=A" / "addr=_" the holder.
void Play(const char* script)
{
    const int owners[2] = {0, 0};
    std::istringstream steps(script);
    std::string step;
    while (steps >> step) {
        SCOPED_TRACE(step);
        const void* owner = &owners[step[0] == 'B' ? 1 : 0];
        if (step.size() >= 2 && step[1] == '+') {
            const bool refused = step.back() == '!';
            const std::string address = step.substr(2, step.size() - 2 - (refused ? 1 : 0));
            EXPECT_EQ(AccountClaims::Claim(wxString::FromUTF8(address.c_str()), owner), !refused);
        } else if (step.size() == 2 && step[1] == '-') {
            AccountClaims::Release(owner);
        } else {
            const size_t equals = step.find('=');
            ASSERT_NE(equals, std::string::npos) << "unknown step";
            const char holder = step[equals + 1];
            const void* expected = holder == '_' ? nullptr : &owners[holder == 'B' ? 1 : 0];
            EXPECT_EQ(AccountClaims::FindOwner(wxString::FromUTF8(step.substr(0, equals).c_str())), expected);
        }
    }
    AccountClaims::Release(&owners[0]);
    AccountClaims::Release(&owners[1]);
}

TEST(AccountClaims, Rules)
{
    const struct
    {
        const char* rule;
        const char* script;
    } rules[] = {
        {"a free address is claimed", "A+me@x.com me@x.com=A"},
        {"another owner is refused, in any letters", "A+me@x.com B+me@x.com! B+ME@X.COM! me@x.com=A"},
        {"the holder may claim again", "A+me@x.com A+Me@x.com me@x.com=A"},
        {"released, it is free for others", "A+me@x.com A- me@x.com=_ B+me@x.com me@x.com=B"},
        {"claiming another address gives up the first", "A+me@x.com A+you@x.com me@x.com=_ B+me@x.com"},
        {"a refused claim keeps what the owner held", "A+me@x.com B+you@x.com B+me@x.com! you@x.com=B"},
        {"releasing what one does not hold changes nothing", "A+me@x.com B- me@x.com=A"},
    };
    for (const auto& rule : rules) {
        SCOPED_TRACE(rule.rule);
        Play(rule.script);
    }
}

} // namespace
