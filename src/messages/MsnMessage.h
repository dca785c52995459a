#pragma once
// A MIME-style MSG payload: header lines, an empty line, a body. The base
// class parses and writes the plain name/value form; subclasses give the
// body its meaning (chat text, typing, profile, P2P). Messages are plain
// values: no thread affinity, no locks; one owner at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <wx/string.h>

class ByteBuffer;

using MessageHeaderList = std::vector<std::pair<wxString, wxString>>;

enum class MessageKind
{
    Generic,
    Profile,
    Instant,
    Control,
    Datacast,
    Invite,
    P2P,
    SLP,
};

class MsnMessage
{
public:
    MsnMessage();
    virtual ~MsnMessage();
    MsnMessage(const MsnMessage&) = default;
    MsnMessage& operator=(const MsnMessage&) = default;

    // Builds the message a received payload describes, chosen by its
    // Content-Type header. Null for an unknown or missing content type and
    // for a payload its class rejects (e.g. a truncated P2P packet). Safe
    // on arbitrary bytes.
    static std::unique_ptr<MsnMessage> FromPayload(const uint8_t* bytes, size_t length);
    // The content type FromPayload looks at: the "Content-Type: " value of
    // the header block, trimmed and cut before ";". Empty when absent.
    static wxString FindContentType(const uint8_t* bytes, size_t length);

    virtual MessageKind GetKind() const { return MessageKind::Generic; }

    // Diagnostic view: the serialised message decoded as UTF-8.
    virtual wxString ToText() const;

    // Fills the message from a whole payload. False when the payload is
    // unusable for this class; the object is then left half-filled and
    // should be dropped.
    virtual bool Parse(const uint8_t* bytes, size_t length);
    virtual void ParseHeaders(const uint8_t* bytes, size_t length);
    virtual bool ParseBody(const uint8_t* bytes, size_t length);

    // Appends the payload bytes (headers, empty line, body) to `out`.
    virtual void Serialize(ByteBuffer& out) const;
    virtual void WriteHeaders(ByteBuffer& out) const;
    virtual void WriteBody(ByteBuffer& out) const;

    // First header / field of exactly this name (case-sensitive); empty
    // text when there is none.
    wxString GetHeader(const wxString& name) const;
    void AddHeader(const wxString& name, const wxString& value);
    wxString GetField(const wxString& name) const;
    void AddField(const wxString& name, const wxString& value);
    const MessageHeaderList& GetHeaders() const { return m_headers; }
    const MessageHeaderList& GetFields() const { return m_fields; }

    const wxString& GetSender() const { return m_sender; }
    void SetSender(const wxString& sender) { m_sender = sender; }

    const wxString& GetContentType() const { return m_contentType; }
    // The letter written as the first parameter of the outgoing MSG line.
    const wxString& GetAckMode() const { return m_ackMode; }

protected:
    MsnMessage(const wxString& contentType, const wxString& ackMode);

    // Splits `bytes` into lines at CR, LF and NUL (dropping empty lines)
    // and appends name/value pairs cut at the first ':'.
    static void ParseLinePairs(const uint8_t* bytes, size_t length, MessageHeaderList& into);
    static void WritePairs(const MessageHeaderList& pairs, ByteBuffer& out);

    wxString m_sender;
    wxString m_contentType;
    wxString m_ackMode;
    MessageHeaderList m_headers;
    MessageHeaderList m_fields;
};
