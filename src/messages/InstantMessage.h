#pragma once
// A line of chat text (text/plain) with the sender's font and colour from
// the "X-MMS-IM-Format" header.

#include <cstdint>

#include "messages/MsnMessage.h"

// A chat colour by component; the wire writes it blue, green, red.
struct ChatColour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const ChatColour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const ChatColour& other) const { return !(*this == other); }
};

class InstantMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "text/plain";
    static constexpr const char* kFormatHeader = "X-MMS-IM-Format";

    InstantMessage() : MsnMessage(kContentType, "A") {}

    MessageKind GetKind() const override { return MessageKind::Instant; }

    bool ParseBody(const uint8_t* bytes, size_t length) override;
    void WriteHeaders(ByteBuffer& out) const override;
    void WriteBody(ByteBuffer& out) const override;

    const wxString& GetText() const { return m_text; }
    void SetText(const wxString& text) { m_text = text; }
    const wxString& GetFontName() const { return m_fontName; }
    void SetFontName(const wxString& name) { m_fontName = name; }
    bool IsBold() const { return m_bold; }
    bool IsItalic() const { return m_italic; }
    bool IsUnderline() const { return m_underline; }
    void SetEffects(bool bold, bool italic, bool underline);
    const ChatColour& GetColour() const { return m_colour; }
    void SetColour(const ChatColour& colour) { m_colour = colour; }

    // Reads a "CO" value: the last six characters (left-padded with "0"),
    // three hexadecimal pairs blue, green, red; a pair reads as far as it
    // is valid hexadecimal.
    static ChatColour ParseColourValue(const wxString& value);
    // A font family name is at most this long.
    static constexpr size_t kMaxFontNameLength = 31;
    // The font a peer names: the first family of a list, trimmed, cut to
    // kMaxFontNameLength characters.
    static wxString FirstFontFamily(const wxString& families);
    // The "CO" value for `colour`: "%02x" of blue, green, red.
    static wxString FormatColourValue(const ChatColour& colour);

private:
    void ApplyFormat(const wxString& format);

    wxString m_text;
    wxString m_fontName;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    ChatColour m_colour;
};
