#include "net/PacketReader.h"

#include "commands/CommandFactory.h"
#include "commands/MsnCommand.h"
#include "commands/MsnPacket.h"
#include "commands/ProtocolLimits.h"
#include "util/TextEncoding.h"

#include <algorithm>
#include <cstring>

PacketReader::PacketReader() = default;
PacketReader::~PacketReader() = default;

void PacketReader::Feed(const uint8_t* data, size_t length)
{
    if (m_failed || length == 0)
        return;
    m_buffer.Append(data, length);
}

size_t PacketReader::GetPendingLength() const
{
    return m_buffer.GetLength() + (m_incomplete ? m_incomplete->GetPayload().GetLength() : 0);
}

PacketReader::Result PacketReader::TakePayload(std::unique_ptr<MsnPacket>& packet)
{
    const size_t take = std::min(m_payloadRemaining, m_buffer.GetLength());
    if (take > 0) {
        if (!m_discardPayload)
            m_incomplete->GetPayload().Append(m_buffer.GetData(), take);
        m_buffer.Consume(take);
        m_payloadRemaining -= take;
        m_wireTaken += take;
    }
    if (m_payloadRemaining > 0)
        return Result::NeedMore;
    if (m_discardPayload) {
        m_incomplete.reset();
        return Result::NeedMore;  // caller goes on with the next line
    }
    packet = std::move(m_incomplete);
    m_lastWireSize = m_wireTaken;
    m_wireTaken = 0;
    return Result::Packet;
}

PacketReader::Result PacketReader::Next(std::unique_ptr<MsnPacket>& packet)
{
    packet.reset();
    for (;;) {
        if (m_failed)
            return Result::Error;

        if (m_incomplete) {
            const Result result = TakePayload(packet);
            if (result == Result::Packet)
                return result;
            if (m_incomplete)
                return Result::NeedMore;  // payload still short
        }

        const uint8_t* data = m_buffer.GetData();
        const size_t length = m_buffer.GetLength();
        const void* found = length > m_scannedLength
            ? std::memchr(data + m_scannedLength, '\n', length - m_scannedLength)
            : nullptr;
        if (!found) {
            m_scannedLength = length;
            // A "\r" right after a line of the largest size is its line end.
            const bool overLimit = length > kMaxLineLength
                && !(length == kMaxLineLength + 1 && data[length - 1] == '\r');
            if (overLimit) {
                m_failed = true;
                m_buffer.Clear();
                return Result::Error;
            }
            return Result::NeedMore;
        }
        const size_t lineEnd = static_cast<const uint8_t*>(found) - data;
        const size_t contentLength = lineEnd > 0 && data[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
        if (contentLength > kMaxLineLength) {
            m_failed = true;
            m_buffer.Clear();
            return Result::Error;
        }

        std::string lineBytes;
        lineBytes.reserve(lineEnd);
        for (size_t i = 0; i < lineEnd; ++i) {
            if (data[i] != '\r')
                lineBytes.push_back(static_cast<char>(data[i]));
        }
        m_buffer.Consume(lineEnd + 1);
        m_scannedLength = 0;
        m_wireTaken += lineEnd + 1;

        // Malformed UTF-8 is decoded with replacement characters rather than
        // dropped: the code and the payload length must survive a bad byte
        // in a name, or the payload would be read as command lines. The
        // toolkit's own decoder is not used: it lets sequences for values
        // above U+10FFFF through, which its string class then asserts on.
        const wxString line = FromUtf8(lineBytes.data(), lineBytes.size());

        auto command = CommandFactory::CreateIncoming(line);
        auto next = std::make_unique<MsnPacket>(std::move(command));
        if (!CommandFactory::CommandCarriesPayload(next->GetName())) {
            packet = std::move(next);
            m_lastWireSize = m_wireTaken;
            m_wireTaken = 0;
            return Result::Packet;
        }

        const long long payloadLength = next->GetPayloadLength();
        if (!IsPayloadLengthAcceptable(payloadLength)) {
            m_failed = true;
            m_buffer.Clear();
            return Result::Error;
        }
        m_discardPayload = !CommandFactory::IsPayloadDelivered(next->GetName());
        m_payloadRemaining = static_cast<size_t>(payloadLength);
        m_incomplete = std::move(next);
        // Loop: the payload may already be in the buffer.
    }
}
