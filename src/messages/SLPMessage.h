#pragma once
// An MSNSLP message (SIP-like text) carried inside P2P packets: a start
// line, seven fixed header lines plus Content-Length, an empty line, and a
// body of name/value fields closed by an empty line and one zero byte.

#include <memory>

#include "messages/MsnMessage.h"

class SLPMessage : public MsnMessage
{
public:
    SLPMessage() : MsnMessage(wxString(), "N") {}

    MessageKind GetKind() const override { return MessageKind::SLP; }

    std::unique_ptr<SLPMessage> Clone() const { return std::make_unique<SLPMessage>(*this); }

    // False when the bytes hold no line end after the start line.
    bool Parse(const uint8_t* bytes, size_t length) override;
    void Serialize(ByteBuffer& out) const override;
    // Writes "To", "From", "Via", "CSeq", "Call-ID", "Max-Forwards",
    // "Content-Type" (empty when absent; other headers are not written) and
    // "Content-Length" counting the body WriteBody produces.
    void WriteHeaders(ByteBuffer& out) const override;
    void WriteBody(ByteBuffer& out) const override;

    const wxString& GetStartLine() const { return m_startLine; }
    void SetStartLine(const wxString& line) { m_startLine = line; }

    // Number of bytes Serialize appends.
    size_t GetSerializedLength() const;

private:
    wxString m_startLine;
};
