/*
 * Reads and writes MSNSLP text. Parse splits off the start line at the first CRLF and hands the
 * rest to MsnMessage::Parse. Serialize writes the start line, the headers, an empty line and the
 * body.
 */
#include "messages/SLPMessage.h"

#include "util/ByteBuffer.h"
#include "util/TextEncoding.h"
#include "util/TextHelpers.h"

namespace {

const char* const kWrittenHeaders[] = {
    "To", "From", "Via", "CSeq", "Call-ID", "Max-Forwards", "Content-Type",
};

} // namespace

bool SLPMessage::Parse(const uint8_t* bytes, size_t length)
{
    static const uint8_t kLineEnd[] = {'\r', '\n'};
    const long lineEnd = FindBytes(bytes, length, kLineEnd, sizeof kLineEnd);
    if (lineEnd < 0)
        return false;
    m_startLine = FromUtf8(bytes, static_cast<size_t>(lineEnd));
    const size_t restStart = static_cast<size_t>(lineEnd) + sizeof kLineEnd;
    return MsnMessage::Parse(bytes + restStart, length - restStart);
}

void SLPMessage::Serialize(ByteBuffer& out) const
{
    out.AppendUtf8(m_startLine + "\r\n");
    WriteHeaders(out);
    out.Append("\r\n", 2);
    WriteBody(out);
}

void SLPMessage::WriteHeaders(ByteBuffer& out) const
{
    for (const char* name : kWrittenHeaders)
        out.AppendUtf8(wxString(name) + ": " + GetHeader(name) + "\r\n");
    // The body is built here only to measure it, so Content-Length matches what WriteBody appends
    // later, zero byte included.
    ByteBuffer body;
    WriteBody(body);
    out.AppendUtf8(wxString::Format("Content-Length: %zu\r\n", body.GetLength()));
}

void SLPMessage::WriteBody(ByteBuffer& out) const
{
    WritePairs(m_fields, out);
    out.Append("\r\n", 2);
    out.AppendByte(0);
}

size_t SLPMessage::GetSerializedLength() const
{
    // The length is found by serializing into a scratch buffer, so each call costs a full
    // serialization.
    ByteBuffer buffer;
    Serialize(buffer);
    return buffer.GetLength();
}
