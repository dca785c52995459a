/*
 * Holds the plain name/value handling that every message shares. Parse splits a payload at the
 * first CRLFCRLF into header lines and a body, and the virtual ParseHeaders and ParseBody steps
 * fill m_headers and m_fields through ParseLinePairs. Serialize mirrors this through the virtual
 * WriteHeaders and WriteBody steps, so a subclass can override single steps and keep the framing.
 */
#include "messages/MsnMessage.h"


#include "util/ByteBuffer.h"
#include "util/TextEncoding.h"
#include "util/TextHelpers.h"

namespace {

const uint8_t kBodySeparator[] = {'\r', '\n', '\r', '\n'};

wxString Trimmed(wxString text)
{
    text.Trim(true);
    text.Trim(false);
    return text;
}

} // namespace

// A generic message has no content type and the ack mode "N".
MsnMessage::MsnMessage()
    : MsnMessage(wxString(), "N")
{
}

MsnMessage::MsnMessage(const wxString& contentType, const wxString& ackMode)
    : m_contentType(contentType)
    , m_ackMode(ackMode)
{
}

MsnMessage::~MsnMessage() = default;

wxString MsnMessage::ToText() const
{
    ByteBuffer buffer;
    Serialize(buffer);
    return FromUtf8(buffer.GetData(), buffer.GetLength());
}

bool MsnMessage::Parse(const uint8_t* bytes, size_t length)
{
    // A separator ending exactly at the last byte does not count (FindBytes
    // skips it): a block of header lines closed by its empty line, like the
    // profile message, is then read entirely as body fields.
    const long separator = FindBytes(bytes, length, kBodySeparator, sizeof kBodySeparator);
    // A separator at offset 0 means there are no header lines, and the whole payload then goes to
    // ParseBody.
    if (separator > 0) {
        const size_t headerLength = static_cast<size_t>(separator);
        ParseHeaders(bytes, headerLength);
        // The body starts after the four separator bytes: for "A: b\r\n\r\nhi" the separator is at
        // 4 and the body at 8.
        const size_t bodyStart = headerLength + sizeof kBodySeparator;
        return ParseBody(bytes + bodyStart, length - bodyStart);
    }
    return ParseBody(bytes, length);
}

void MsnMessage::ParseHeaders(const uint8_t* bytes, size_t length)
{
    ParseLinePairs(bytes, length, m_headers);
}

bool MsnMessage::ParseBody(const uint8_t* bytes, size_t length)
{
    ParseLinePairs(bytes, length, m_fields);
    return true;
}

void MsnMessage::Serialize(ByteBuffer& out) const
{
    WriteHeaders(out);
    // Every header line already ends in CRLF, so this extra CRLF is the empty line that Parse
    // later looks for.
    out.Append("\r\n", 2);
    WriteBody(out);
}

void MsnMessage::WriteHeaders(ByteBuffer& out) const
{
    out.AppendUtf8("MIME-Version: 1.0\r\nContent-Type: " + m_contentType + "; charset=UTF-8\r\n");
}

void MsnMessage::WriteBody(ByteBuffer& out) const
{
    WritePairs(m_fields, out);
}

wxString MsnMessage::GetHeader(const wxString& name) const
{
    for (const auto& pair : m_headers)
        if (pair.first == name)
            return pair.second;
    return wxString();
}

void MsnMessage::AddHeader(const wxString& name, const wxString& value)
{
    m_headers.emplace_back(name, value);
}

wxString MsnMessage::GetField(const wxString& name) const
{
    for (const auto& pair : m_fields)
        if (pair.first == name)
            return pair.second;
    return wxString();
}

void MsnMessage::AddField(const wxString& name, const wxString& value)
{
    m_fields.emplace_back(name, value);
}

void MsnMessage::ParseLinePairs(const uint8_t* bytes, size_t length, MessageHeaderList& into)
{
    // NUL ends a line too: MSNSLP bodies close with a zero byte, which
    // would otherwise come back as a stray field on every round trip.
    size_t lineStart = 0;
    // Running on to i == length flushes a last line that has no terminator. A CRLF pair leaves an
    // empty span between the CR and the LF, and the i > lineStart test skips it.
    for (size_t i = 0; i <= length; ++i) {
        const bool atEnd = i == length;
        if (!atEnd && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != 0)
            continue;
        if (i > lineStart) {
            const wxString line = FromUtf8(bytes + lineStart, i - lineStart);
            // Only the first colon splits, so "Time: 12:30" gives the name "Time" and the value
            // "12:30".
            const int colon = line.Find(':');
            if (colon == wxNOT_FOUND)
                into.emplace_back(Trimmed(line), wxString());
            else
                into.emplace_back(Trimmed(line.Left(colon)), Trimmed(line.Mid(colon + 1)));
        }
        lineStart = i + 1;
    }
}

void MsnMessage::WritePairs(const MessageHeaderList& pairs, ByteBuffer& out)
{
    for (const auto& pair : pairs)
        out.AppendUtf8(pair.first + ": " + pair.second + "\r\n");
}
