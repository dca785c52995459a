#pragma once
// Growable byte buffer used for everything that goes over or comes off the
// wire: serialised command lines, message payloads and the receive buffers
// of the transports. Not thread-safe; one owner at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

class ByteBuffer
{
public:
    static constexpr size_t kDefaultCapacity = 1024;

    explicit ByteBuffer(size_t capacity = kDefaultCapacity);

    void Append(const void* data, size_t length);
    void Append(const ByteBuffer& other);
    void Append(const std::string& bytes);
    void AppendByte(uint8_t value);
    // Text as UTF-8 bytes (no terminator).
    void AppendUtf8(const wxString& text);
    // One byte per character; characters above 255 become '?'.
    void AppendLatin1(const wxString& text);

    const uint8_t* GetData() const { return m_bytes.data() + m_start; }
    uint8_t* GetData() { return m_bytes.data() + m_start; }
    size_t GetLength() const { return m_bytes.size() - m_start; }
    bool IsEmpty() const { return GetLength() == 0; }
    uint8_t operator[](size_t index) const { return GetData()[index]; }

    void Clear();
    // Drops the first `count` bytes (all of them when count is larger), so
    // a stream parser can take what it has handled off the front.
    void Consume(size_t count);

    std::string ToStdString() const;
    // The bytes decoded as UTF-8; malformed sequences become U+FFFD.
    wxString ToUtf8Text() const;
    std::vector<uint8_t> ToVector() const;

private:
    // Consumed bytes stay in front of m_start until compaction, so that
    // taking a line off a large receive buffer does not move the rest.
    std::vector<uint8_t> m_bytes;
    size_t m_start = 0;
};
