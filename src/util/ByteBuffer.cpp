/*
 * Stores bytes in a vector together with a start offset. Appends go on the back, and Consume moves
 * the offset forward, compacting only when the consumed prefix outgrows the live bytes. Every
 * reader sees the bytes from the offset on, and Clear resets both the vector and the offset.
 */
#include "util/ByteBuffer.h"

#include <algorithm>
#include <cstring>

#include "util/TextEncoding.h"

ByteBuffer::ByteBuffer(size_t capacity)
{
    m_bytes.reserve(capacity);
}

void ByteBuffer::Append(const void* data, size_t length)
{
    if (length == 0)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
}

void ByteBuffer::Append(const ByteBuffer& other)
{
    if (&other == this) {
        // Appending the buffer to itself goes through a copy, because inserting a vector's own
        // range can reallocate it under the source pointer.
        const std::vector<uint8_t> copy = other.ToVector();
        Append(copy.data(), copy.size());
        return;
    }
    Append(other.GetData(), other.GetLength());
}

void ByteBuffer::Append(const std::string& bytes)
{
    Append(bytes.data(), bytes.size());
}

void ByteBuffer::AppendByte(uint8_t value)
{
    m_bytes.push_back(value);
}

void ByteBuffer::AppendUtf8(const wxString& text)
{
    Append(ToUtf8(text));
}

void ByteBuffer::AppendLatin1(const wxString& text)
{
    Append(ToLatin1(text));
}

void ByteBuffer::Clear()
{
    m_bytes.clear();
    m_start = 0;
}

void ByteBuffer::Consume(size_t count)
{
    // Consuming everything or more clears the buffer, which also resets the offset to zero.
    if (count >= GetLength()) {
        Clear();
        return;
    }
    m_start += count;
    // Compact once the dead prefix outweighs the live bytes, so consuming a
    // stream line by line costs amortised constant time per byte.
    if (m_start > m_bytes.size() - m_start) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
}

std::string ByteBuffer::ToStdString() const
{
    return std::string(reinterpret_cast<const char*>(GetData()), GetLength());
}

wxString ByteBuffer::ToUtf8Text() const
{
    return FromUtf8(GetData(), GetLength());
}

std::vector<uint8_t> ByteBuffer::ToVector() const
{
    return std::vector<uint8_t>(GetData(), GetData() + GetLength());
}
