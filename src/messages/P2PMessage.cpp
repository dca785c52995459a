/*
 * Holds one P2P packet as a binary header, a footer, data bytes and an optional attached MSNSLP
 * part. WriteHeaders and WriteBody write it for the switchboard, and SerializeFramed writes it for
 * a direct connection. ParseBody fills the header and payload from received bytes, and ParseSLP
 * then reads that payload as MSNSLP. Once a part is attached, it takes the payload's place in
 * everything written and in the framed length.
 */
#include "messages/P2PMessage.h"

#include "util/Digest.h"
#include "util/LittleEndian.h"
#include "util/TextEncoding.h"

P2PMessage::P2PMessage()
    : MsnMessage(kContentType, "D")
{
}

// Cloning the MSNSLP part keeps the copy independent of the source, since a unique_ptr cannot be
// copied as it stands.
P2PMessage::P2PMessage(const P2PMessage& other)
    : MsnMessage(other)
    , m_header(other.m_header)
    , m_footer(other.m_footer)
    , m_payload(other.m_payload)
    , m_slp(other.m_slp ? other.m_slp->Clone() : nullptr)
{
}

P2PMessage& P2PMessage::operator=(const P2PMessage& other)
{
    if (this != &other) {
        MsnMessage::operator=(other);
        m_header = other.m_header;
        m_footer = other.m_footer;
        m_payload = other.m_payload;
        m_slp = other.m_slp ? other.m_slp->Clone() : nullptr;
    }
    return *this;
}

P2PMessage::~P2PMessage() = default;

wxString P2PMessage::ToText() const
{
    ByteBuffer headers;
    WriteHeaders(headers);
    uint8_t headerBytes[P2PHeader::kSize];
    m_header.Write(headerBytes);
    wxString text = FromUtf8(headers.GetData(), headers.GetLength()) + HexDumpHeader(headerBytes);
    if (m_slp)
        text += "\r\n" + m_slp->ToText();
    return text;
}

bool P2PMessage::ParseBody(const uint8_t* bytes, size_t length)
{
    // Both are cleared first, so a rejected packet keeps no data or MSNSLP part from before; the
    // previous header stays.
    m_payload.Clear();
    m_slp.reset();
    P2PHeader header;
    if (!header.Read(bytes, length))
        return false;
    // A length field pointing past the received bytes is a broken or
    // hostile packet: reject it rather than read or allocate on its word.
    if (header.length > length - P2PHeader::kSize)
        return false;
    // Read has already ensured at least 48 bytes, so length - kSize cannot wrap. With 60 bytes and
    // a length field of 20, the packet is rejected because 20 > 12.
    m_header = header;
    m_payload.Append(bytes + P2PHeader::kSize, header.length);
    return true;
}

void P2PMessage::WriteHeaders(ByteBuffer& out) const
{
    // Only these three header lines are written; any other header the message holds is left out.
    out.AppendUtf8(wxString("MIME-Version: 1.0\r\nContent-Type: ") + kContentType + "\r\n"
                   + kDestinationHeader + ": " + GetDestination() + "\r\n");
}

void P2PMessage::WriteBody(ByteBuffer& out) const
{
    uint8_t headerBytes[P2PHeader::kSize];
    m_header.Write(headerBytes);
    out.Append(headerBytes, sizeof headerBytes);
    WriteData(out);
    // The footer goes out most significant byte first: 1 becomes 00 00 00 01, unlike the
    // little-endian header.
    const uint8_t footer[kFooterSize] = {uint8_t(m_footer >> 24), uint8_t(m_footer >> 16), uint8_t(m_footer >> 8),
                                         uint8_t(m_footer)};
    out.Append(footer, sizeof footer);
}

void P2PMessage::SerializeFramed(ByteBuffer& out) const
{
    uint8_t prefix[4];
    // The prefix counts the header and data but not itself, so an attached MSNSLP part of 300
    // bytes gives 348.
    WriteUInt32LE(0, prefix, static_cast<uint32_t>(P2PHeader::kSize + GetDataLength()));
    out.Append(prefix, sizeof prefix);
    uint8_t headerBytes[P2PHeader::kSize];
    m_header.Write(headerBytes);
    out.Append(headerBytes, sizeof headerBytes);
    WriteData(out);
}

bool P2PMessage::ParseSLP()
{
    auto slp = std::make_unique<SLPMessage>();
    if (!slp->Parse(m_payload.GetData(), m_payload.GetLength()))
        return false;
    m_slp = std::move(slp);
    return true;
}

void P2PMessage::SetDestination(const wxString& address)
{
    // The first header named exactly "P2P-Dest" is overwritten, so repeated calls do not add
    // another.
    for (auto& header : m_headers) {
        if (header.first == kDestinationHeader) {
            header.second = address;
            return;
        }
    }
    AddHeader(kDestinationHeader, address);
}

bool P2PMessage::HasConsistentRange() const
{
    // The check runs in two steps so nothing overflows. With totalSize 100 and offset 90, a length
    // of 20 fails because 20 > 100 - 90.
    return m_header.offset <= m_header.totalSize
        && m_header.length <= m_header.totalSize - m_header.offset;
}

void P2PMessage::SetPayload(const uint8_t* bytes, size_t length)
{
    m_payload.Clear();
    m_payload.Append(bytes, length);
}

void P2PMessage::AppendPayload(const uint8_t* bytes, size_t length)
{
    m_payload.Append(bytes, length);
}

void P2PMessage::WriteData(ByteBuffer& out) const
{
    if (m_slp)
        m_slp->Serialize(out);
    else
        out.Append(m_payload);
}

size_t P2PMessage::GetDataLength() const
{
    return m_slp ? m_slp->GetSerializedLength() : m_payload.GetLength();
}
