#pragma once
// A binary P2P packet (application/x-msnmsgrp2p). On the switchboard it is
// a MIME payload: headers with "P2P-Dest", an empty line, the 48-byte
// header, the data and a 4-byte zero footer. On a direct connection it is
// framed as a 4-byte little-endian length, the header and the data.

#include <memory>

#include "messages/MsnMessage.h"
#include "messages/P2PHeader.h"
#include "messages/SLPMessage.h"
#include "util/ByteBuffer.h"

class P2PMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "application/x-msnmsgrp2p";
    static constexpr const char* kDestinationHeader = "P2P-Dest";
    static constexpr size_t kFooterSize = 4;

    P2PMessage();
    // Deep copy: header fields, data and a copy of the attached MSNSLP part.
    P2PMessage(const P2PMessage& other);
    P2PMessage& operator=(const P2PMessage& other);
    ~P2PMessage() override;

    std::unique_ptr<P2PMessage> Clone() const { return std::make_unique<P2PMessage>(*this); }

    MessageKind GetKind() const override { return MessageKind::P2P; }

    // MIME header lines, the 48 header bytes in hexadecimal, then the
    // MSNSLP part if one is attached.
    wxString ToText() const override;

    // Reads the 48-byte header and the `length` data bytes after it;
    // anything further (the footer) is ignored. False, with no data kept,
    // when fewer than 48 + `length` bytes are given. Also the parser of a
    // direct-connection frame (the bytes after its length prefix).
    bool ParseBody(const uint8_t* bytes, size_t length) override;
    void WriteHeaders(ByteBuffer& out) const override;
    void WriteBody(ByteBuffer& out) const override;

    // The packet as a direct connection carries it: length prefix, header,
    // data; no MIME headers, no footer.
    void SerializeFramed(ByteBuffer& out) const;

    // Parses the data as an MSNSLP message and attaches it. False (nothing
    // attached) when the data is not one.
    bool ParseSLP();

    // The peer the packet is addressed to ("P2P-Dest"). Whether it is the
    // user is for the receiver to decide (addresses compare without case).
    wxString GetDestination() const { return GetHeader(kDestinationHeader); }
    void SetDestination(const wxString& address);

    const P2PHeader& GetP2PHeader() const { return m_header; }
    void SetP2PHeader(const P2PHeader& header) { m_header = header; }

    uint32_t GetSessionId() const { return m_header.sessionId; }
    void SetSessionId(uint32_t value) { m_header.sessionId = value; }
    uint32_t GetIdentifier() const { return m_header.identifier; }
    void SetIdentifier(uint32_t value) { m_header.identifier = value; }
    uint64_t GetOffset() const { return m_header.offset; }
    void SetOffset(uint64_t value) { m_header.offset = value; }
    uint64_t GetTotalSize() const { return m_header.totalSize; }
    void SetTotalSize(uint64_t value) { m_header.totalSize = value; }
    uint32_t GetLength() const { return m_header.length; }
    void SetLength(uint32_t value) { m_header.length = value; }
    uint32_t GetFlags() const { return m_header.flags; }
    void SetFlags(uint32_t value) { m_header.flags = value; }
    uint32_t GetAckIdentifier() const { return m_header.ackIdentifier; }
    void SetAckIdentifier(uint32_t value) { m_header.ackIdentifier = value; }
    uint32_t GetAckUniqueId() const { return m_header.ackUniqueId; }
    void SetAckUniqueId(uint32_t value) { m_header.ackUniqueId = value; }
    uint64_t GetAckSize() const { return m_header.ackSize; }
    void SetAckSize(uint64_t value) { m_header.ackSize = value; }

    // True when offset + length stays within totalSize (no overflow); a
    // data packet that fails this must not be written to a file.
    bool HasConsistentRange() const;

    // The data bytes. `length` in the header is not changed by these.
    const ByteBuffer& GetPayload() const { return m_payload; }
    void SetPayload(const uint8_t* bytes, size_t length);
    void AppendPayload(const uint8_t* bytes, size_t length);

    // The 4-byte footer after the data on the switchboard: the application
    // id of the data's session (1 for MSN objects), 0 for MSNSLP and
    // acknowledgements. Big-endian on the wire.
    uint32_t GetFooter() const { return m_footer; }
    void SetFooter(uint32_t value) { m_footer = value; }

    // The attached MSNSLP part (owned), or null.
    SLPMessage* GetSLP() const { return m_slp.get(); }
    void AttachSLP(std::unique_ptr<SLPMessage> slp) { m_slp = std::move(slp); }

private:
    // Serialised MSNSLP part if attached, else the payload.
    void WriteData(ByteBuffer& out) const;
    size_t GetDataLength() const;

    P2PHeader m_header;
    uint32_t m_footer = 0;
    ByteBuffer m_payload;
    std::unique_ptr<SLPMessage> m_slp;
};
