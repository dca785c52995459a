/*
 * Holds the text and the font, effects and colour of a chat line: ParseBody decodes the UTF-8 body
 * and then reads the format header, while WriteHeaders and WriteBody produce the same two pieces
 * for sending.
 */
#include "messages/InstantMessage.h"

#include <wx/tokenzr.h>
#include <wx/wxcrt.h>

#include "util/ByteBuffer.h"
#include "util/TextEncoding.h"
#include "util/UrlCoding.h"

namespace {

wxString Trimmed(wxString text)
{
    text.Trim(true);
    text.Trim(false);
    return text;
}

// Two characters read as hexadecimal up to the first invalid one.
uint8_t ReadHexPair(const wxString& pair)
{
    size_t valid = 0;
    while (valid < pair.length() && wxIsxdigit(pair[valid]))
        ++valid;
    unsigned long value = 0;
    if (valid > 0)
        pair.Left(valid).ToULong(&value, 16);
    return static_cast<uint8_t>(value);
}

} // namespace

wxString InstantMessage::FirstFontFamily(const wxString& families)
{
    // A list of thousands of names leaves one short name: the views make
    // one font of it, not thousands.
    wxString family = Trimmed(families.BeforeFirst(','));
    if (family.length() > kMaxFontNameLength)
        family.Truncate(kMaxFontNameLength);
    // Trimmed again because the cut can end on a space.
    return Trimmed(family);
}

void InstantMessage::SetEffects(bool bold, bool italic, bool underline)
{
    m_bold = bold;
    m_italic = italic;
    m_underline = underline;
}

bool InstantMessage::ParseBody(const uint8_t* bytes, size_t length)
{
    m_text = FromUtf8(bytes, length);
    // Reads the format header, so the headers must already be in place when the body is parsed.
    ApplyFormat(GetHeader(kFormatHeader));
    return true;
}

void InstantMessage::ApplyFormat(const wxString& format)
{
    // wxTOKEN_STRTOK skips empty pieces, so "FN=Arial;;EF=B" holds two; keys other than FN, EF and
    // CO are ignored.
    wxStringTokenizer pieces(format, ";", wxTOKEN_STRTOK);
    while (pieces.HasMoreTokens()) {
        const wxString piece = pieces.GetNextToken();
        const wxString key = Trimmed(piece.BeforeFirst('='));
        const wxString value = Trimmed(piece.AfterFirst('='));
        if (key == "FN") {
            m_fontName = FirstFontFamily(UrlDecode(value));
        } else if (key == "EF") {
            // Each letter switches one effect; a letter absent from the value clears it, so "EF="
            // turns all three off.
            m_bold = value.Contains("B");
            m_italic = value.Contains("I");
            m_underline = value.Contains("U");
        } else if (key == "CO") {
            m_colour = ParseColourValue(value);
        }
    }
}

ChatColour InstantMessage::ParseColourValue(const wxString& value)
{
    // Colours are blue, green, red: "ff" pads to "0000ff" and gives red 255; "12345678" keeps its
    // last six, "345678".
    wxString digits = value.length() > 6 ? value.Right(6) : value;
    if (digits.length() < 6)
        digits.Prepend(wxString('0', 6 - digits.length()));
    ChatColour colour;
    colour.blue = ReadHexPair(digits.Mid(0, 2));
    colour.green = ReadHexPair(digits.Mid(2, 2));
    colour.red = ReadHexPair(digits.Mid(4, 2));
    return colour;
}

wxString InstantMessage::FormatColourValue(const ChatColour& colour)
{
    return wxString::Format("%02x%02x%02x", colour.blue, colour.green, colour.red);
}

void InstantMessage::WriteHeaders(ByteBuffer& out) const
{
    MsnMessage::WriteHeaders(out);
    wxString effects;
    if (m_bold)
        effects += "B";
    if (m_italic)
        effects += "I";
    if (m_underline)
        effects += "U";
    // CS and PF are always written empty; the font name is URL-encoded, as FN is URL-decoded in
    // ApplyFormat.
    out.AppendUtf8(wxString(kFormatHeader) + ": FN=" + UrlEncode(m_fontName) + ";EF=" + effects
                   + ";CO=" + FormatColourValue(m_colour) + ";CS=;PF=;\r\n");
}

void InstantMessage::WriteBody(ByteBuffer& out) const
{
    out.AppendUtf8(m_text);
}
