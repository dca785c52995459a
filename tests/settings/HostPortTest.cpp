#include <gtest/gtest.h>

#include "settings/HostPort.h"

TEST(HostPort, ParsesHostAndOptionalPort)
{
    const struct
    {
        const char* text;
        const char* host; // "" : rejected
        int port;
    } cases[] = {
        {"messenger.example.com", "messenger.example.com", 1863},
        {"messenger.example.com:1864", "messenger.example.com", 1864},
        {"  127.0.0.1:4000 ", "127.0.0.1", 4000},
        {"host:1", "host", 1},
        {"host:65535", "host", 65535},
        {"[::1]:2000", "::1", 2000},
        {"[::1]", "::1", 1863},
        {"::1", "::1", 1863},
        {"", "", 0},
        {"   ", "", 0},
        {"host:", "", 0},
        {"host:0", "", 0},
        {"host:65536", "", 0},
        {"host:123456", "", 0},
        {"host:-1", "", 0},
        {"host:12a", "", 0},
        {"host: 80", "", 0},
        {":80", "", 0},
        {"two words:80", "", 0},
        {"[::1", "", 0},
        {"[::1]x", "", 0},
        {"[]:80", "", 0},
    };
    for (const auto& c : cases) {
        // 1863 is the default port the parser fills in when the text gives none.
        const HostPort parsed = ParseHostPort(c.text, 1863);
        EXPECT_EQ(parsed.host, c.host) << '"' << c.text << '"';
        // A rejected text carries no meaningful port, so the port is compared only when a host
        // came back.
        if (*c.host) {
            EXPECT_EQ(parsed.port, c.port) << '"' << c.text << '"';
        }
    }
}

TEST(HostPort, RecognisesHttpsUrls)
{
    EXPECT_TRUE(IsHttpsUrl("https://login.example.com/login2.srf"));
    EXPECT_TRUE(IsHttpsUrl("HTTPS://x"));
    EXPECT_FALSE(IsHttpsUrl("https://"));
    EXPECT_FALSE(IsHttpsUrl("http://login.example.com/"));
    // Unlike ParseHostPort, no trimming here: a leading blank fails.
    EXPECT_FALSE(IsHttpsUrl(" https://x"));
    EXPECT_FALSE(IsHttpsUrl(""));
}
