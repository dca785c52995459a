// The stream cutter shared by both transports: lines, payload framing,
// arbitrary cutting of the input and the bounds on hostile input.
#include "net/PacketReader.h"
#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"
#include "commands/ProtocolLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Drained
{
    std::vector<std::string> packets;  // "line" or "line |payload|"
    bool error = false;
};

void Drain(PacketReader& reader, Drained& out)
{
    std::unique_ptr<MsnPacket> packet;
    for (;;) {
        const PacketReader::Result result = reader.Next(packet);
        if (result == PacketReader::Result::NeedMore)
            return;
        if (result == PacketReader::Result::Error) {
            out.error = true;
            return;
        }
        std::string text(packet->GetCommand()->ToLine().utf8_str());
        if (!packet->GetPayload().IsEmpty())
            text += " |" + packet->GetPayload().ToStdString() + "|";
        out.packets.push_back(text);
    }
}

// Feeds `bytes` in pieces of `piece` bytes (0: all at once), draining after
// each piece as the transports do.
Drained Cut(const std::string& bytes, size_t piece)
{
    PacketReader reader;
    Drained out;
    const size_t step = piece == 0 ? bytes.size() : piece;
    for (size_t at = 0; at < bytes.size(); at += step) {
        const std::string part = bytes.substr(at, step);
        reader.Feed(reinterpret_cast<const uint8_t*>(part.data()), part.size());
        Drain(reader, out);
    }
    return out;
}

const std::string kStream =
    "VER 1 MSNP10\r\n"
    "CHL 0 987\n"                              // bare "\n" line end
    "MSG Hotmail Hotmail 0\r\n"                // empty payload
    "MSG a@b.c Al 13\r\nhi\r\n\r\nthere\r\n"   // payload holding line ends
    "NOT 10\r\n<a>\r\nb\r\n\r\n"                // payload read past, not delivered
    "US\rR 5 OK a@b.c 1\r\n"                   // stray CR inside a line
    "IPG 3\r\nxyzCHG 6 NLN 0\r\n";             // payload runs straight into a line

const std::vector<std::string> kExpected = {
    "VER 1 MSNP10",
    "CHL 0 987",
    "MSG Hotmail Hotmail 0",
    "MSG a@b.c Al 13 |hi\r\n\r\nthere\r\n|",
    "USR 5 OK a@b.c 1",
    "CHG 6 NLN 0",
};

TEST(PacketReader, CutsTheSameStreamIdenticallyWhateverThePieces)
{
    for (size_t piece : {0, 1, 2, 3, 7, 13, 64}) {
        SCOPED_TRACE("piece size " + std::to_string(piece));
        const Drained out = Cut(kStream, piece);
        EXPECT_FALSE(out.error);
        EXPECT_EQ(kExpected, out.packets);
    }
}

TEST(PacketReader, KeepsAnIncompleteLineOrPayloadForLater)
{
    PacketReader reader;
    Drained out;
    const std::string first = "MSG a b 5\r\nhel";
    reader.Feed(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    Drain(reader, out);
    EXPECT_TRUE(out.packets.empty());
    EXPECT_EQ(3u, reader.GetPendingLength());

    const std::string second = "loVER 2";
    reader.Feed(reinterpret_cast<const uint8_t*>(second.data()), second.size());
    Drain(reader, out);
    ASSERT_EQ(1u, out.packets.size());
    EXPECT_EQ("MSG a b 5 |hello|", out.packets[0]);
    EXPECT_EQ(5u, reader.GetPendingLength());  // "VER 2" waits for its line end
}

TEST(PacketReader, RejectsOversizedOrNegativeFramingForGood)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool error;
    };
    const std::string longestLine = "X" + std::string(kMaxLineLength - 1, 'a');
    const std::vector<Case> cases = {
        {"line at the limit", longestLine + "\r\n", false},
        {"line over the limit", longestLine + "a\r\n", true},
        {"unterminated line over the limit", longestLine + "aa", true},
        {"largest payload", "MSG a b 65536\r\n" + std::string(65536, 'p'), false},
        {"payload one over", "MSG a b 65537\r\n", true},
        {"negative payload", "MSG a b -1\r\n", true},
        {"huge payload", "MSG a b 99999999999999999999\r\n", true},
        {"oversized discarded payload", "NOT 70000\r\n", true},
        {"non-numeric length means none", "MSG a b x\r\nVER 1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {0, 4096}) {
            const Drained out = Cut(c.bytes, piece);
            EXPECT_EQ(c.error, out.error);
        }
    }

    // Once broken, the reader stays broken and holds nothing more.
    PacketReader reader;
    const std::string bad = "MSG a b -5\r\n";
    reader.Feed(reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
    std::unique_ptr<MsnPacket> packet;
    EXPECT_EQ(PacketReader::Result::Error, reader.Next(packet));
    const std::string good = "VER 1\r\n";
    reader.Feed(reinterpret_cast<const uint8_t*>(good.data()), good.size());
    EXPECT_EQ(PacketReader::Result::Error, reader.Next(packet));
    EXPECT_EQ(0u, reader.GetPendingLength());
}

TEST(PacketReader, KeepsCodeAndLengthOfALineWithBrokenUtf8)
{
    // A bad byte in a name must not cost the payload framing.
    const Drained out = Cut("MSG a \xff\xfe 2\r\nokVER 1\r\n", 0);
    ASSERT_EQ(2u, out.packets.size());
    EXPECT_EQ(0u, out.packets[0].rfind("MSG a ", 0));
    EXPECT_NE(std::string::npos, out.packets[0].find("|ok|"));
    EXPECT_EQ("VER 1", out.packets[1]);
}

} // namespace
