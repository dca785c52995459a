/*
 * Reads a contact's msnobj announcement into an MsnObject and builds the one for our own display
 * picture. ParseMsnObjectParameter URL-decodes the presence parameter and hands it to
 * ParseMsnObject. That function bounds the text, collects the attributes into a map through
 * ReadAttributes, and then checks each required attribute and the optional SHA1C and Friendly; any
 * failed check yields no object. MakePictureObject goes the other way: it hashes the data, hashes
 * the field text into the checksum and writes the XML with escaped values.
 */
#include "messages/MsnObject.h"

#include <map>

#include "util/Base64.h"
#include "util/Digest.h"
#include "util/TextEncoding.h"
#include "util/UrlCoding.h"

namespace
{
constexpr size_t kMaxCreatorLength = 129;
constexpr size_t kMaxLocationLength = 128;
constexpr size_t kMaxFriendlyLength = 256;
// This is checked after each insert, so a seventeenth distinct attribute ends the read.
constexpr size_t kMaxAttributes = 16;

bool IsNameChar(wxUniChar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsSpace(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBase64Char(wxUniChar c)
{
    return IsNameChar(c) || c == '+' || c == '/';
}

// The five predefined entities; anything else after '&' is refused.
bool ReadEntity(const wxString& text, size_t& pos, wxString& out)
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
    };
    for (const auto& entity : kEntities) {
        const wxString name(entity.first);
        // Near the end of the text the compared span is cut short and never matches, so a trailing
        // "&am" is refused.
        if (text.compare(pos, name.length(), name) == 0) {
            out += wxUniChar(entity.second);
            pos += name.length();
            return true;
        }
    }
    return false;
}

// `Name="value"` pairs up to "/>" (or "></msnobj>"), nothing after.
bool ReadAttributes(const wxString& text, size_t pos, std::map<wxString, wxString>& attributes)
{
    const size_t end = text.length();
    for (;;) {
        const size_t before = pos;
        while (pos < end && IsSpace(text[pos]))
            ++pos;
        if (pos >= end)
            return false;
        // The closing tag must end the text exactly; white space or anything else after "/>"
        // refuses the whole object.
        if (text.compare(pos, 2, wxT("/>")) == 0)
            return pos + 2 == end;
        if (text.compare(pos, 10, wxT("></msnobj>")) == 0)
            return pos + 10 == end;
        // On the first pass this also refuses a name joined directly to "<msnobj", such as
        // "<msnobjCreator=...".
        if (pos == before)
            return false; // attributes are separated by white space
        const size_t nameStart = pos;
        while (pos < end && IsNameChar(text[pos]))
            ++pos;
        // The name is letters and digits only, and '=' must follow it directly. The pos + 1 < end
        // test keeps the quote read below inside the text.
        if (pos == nameStart || pos + 1 >= end || text[pos] != '=')
            return false;
        const wxString name = text.substr(nameStart, pos - nameStart);
        ++pos;
        const wxUniChar quote = text[pos];
        if (quote != '"' && quote != '\'')
            return false;
        ++pos;
        wxString value;
        // The value runs to the same quote that opened it, so a double-quoted value may hold
        // apostrophes.
        while (pos < end && text[pos] != quote) {
            const wxUniChar c = text[pos];
            if (c == '<')
                return false;
            if (c == '&') {
                if (!ReadEntity(text, pos, value))
                    return false;
                continue;
            }
            value += c;
            ++pos;
        }
        if (pos >= end)
            return false;
        ++pos;
        // emplace keeps the first value, so a repeated attribute name makes the insert fail and
        // refuses the object.
        if (!attributes.emplace(name, value).second || attributes.size() > kMaxAttributes)
            return false;
    }
}

// Canonical Base64 of exactly 20 bytes: 27 alphabet characters and one '='.
bool IsDigestText(const wxString& text)
{
    // 20 bytes are six full groups of three plus two bytes, which encode to 6*4 + 4 = 28
    // characters with a single '=' pad.
    if (text.length() != 28 || text[27] != '=')
        return false;
    for (size_t i = 0; i < 27; ++i) {
        if (!IsBase64Char(text[i]))
            return false;
    }
    std::vector<uint8_t> bytes;
    // Re-encoding the first 20 decoded bytes and comparing the result refuses texts whose last
    // character carries stray low bits that still decode to the same bytes.
    return Base64DecodeBytes(std::string(text.ToAscii()), bytes) && bytes.size() >= kSha1Length &&
           wxString(Base64EncodeBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + kSha1Length))) == text;
}

bool ReadDecimal(const wxString& text, size_t maxDigits, unsigned long& value)
{
    if (text.empty() || text.length() > maxDigits)
        return false;
    // Digits are checked here so that signs or spaces never reach ToULong.
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return text.ToULong(&value);
}

bool HasControlCharacter(const wxString& text)
{
    for (wxUniChar c : text) {
        // Tab, CR and LF count here too, so an object text spread over several lines is refused,
        // even though ReadAttributes would skip them as white space.
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

wxString EscapeAttribute(const wxString& value)
{
    wxString out;
    for (wxUniChar c : value) {
        switch (static_cast<wxChar>(c)) {
        case '&': out += wxT("&amp;"); break;
        case '<': out += wxT("&lt;"); break;
        case '>': out += wxT("&gt;"); break;
        case '"': out += wxT("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

wxString DigestText(const uint8_t digest[kSha1Length])
{
    return wxString(Base64EncodeBytes(std::vector<uint8_t>(digest, digest + kSha1Length)));
}
} // namespace

std::vector<uint8_t> MsnObject::Sha1dBytes() const
{
    std::vector<uint8_t> bytes;
    // A decoding failure or fewer than 20 bytes gives an empty vector, which Sha1dHex turns into
    // empty text.
    if (!Base64DecodeBytes(std::string(sha1d.ToAscii()), bytes) || bytes.size() < kSha1Length)
        return {};
    bytes.resize(kSha1Length);
    return bytes;
}

wxString MsnObject::Sha1dHex() const
{
    const std::vector<uint8_t> bytes = Sha1dBytes();
    return bytes.empty() ? wxString() : BytesToHex(bytes.data(), bytes.size());
}

std::optional<MsnObject> ParseMsnObject(const wxString& xml)
{
    // The control-character test and this length cap run on the decoded text;
    // ParseMsnObjectParameter caps the encoded form as well.
    if (xml.empty() || xml.length() > kMaxMsnObjectText || HasControlCharacter(xml))
        return std::nullopt;
    static const wxString kStart = wxT("<msnobj");
    if (xml.compare(0, kStart.length(), kStart) != 0)
        return std::nullopt;
    std::map<wxString, wxString> attributes;
    if (!ReadAttributes(xml, kStart.length(), attributes))
        return std::nullopt;
    auto field = [&attributes](const char* name) -> const wxString* {
        auto it = attributes.find(wxString(name));
        return it == attributes.end() ? nullptr : &it->second;
    };
    const wxString* creator = field("Creator");
    const wxString* size = field("Size");
    const wxString* type = field("Type");
    const wxString* location = field("Location");
    const wxString* sha1d = field("SHA1D");
    if (!creator || !size || !type || !location || !sha1d)
        return std::nullopt;
    MsnObject object;
    unsigned long number = 0;
    // Lengths are counted on the decoded values, after entities have been replaced.
    if (creator->empty() || creator->length() > kMaxCreatorLength || creator->find(' ') != wxString::npos)
        return std::nullopt;
    object.creator = *creator;
    // Zero is refused, and the cap keeps the value within uint32_t for the cast below.
    if (!ReadDecimal(*size, 10, number) || number == 0 || number > kMaxMsnObjectSize)
        return std::nullopt;
    object.size = static_cast<uint32_t>(number);
    // Any value from 0 to 99 is taken, not only the picture and emoticon kinds.
    if (!ReadDecimal(*type, 2, number))
        return std::nullopt;
    object.type = static_cast<int>(number);
    if (location->length() > kMaxLocationLength)
        return std::nullopt;
    object.location = *location;
    if (!IsDigestText(*sha1d))
        return std::nullopt;
    object.sha1d = *sha1d;
    if (const wxString* sha1c = field("SHA1C")) {
        if (!IsDigestText(*sha1c))
            return std::nullopt;
        object.sha1c = *sha1c;
    }
    if (const wxString* friendly = field("Friendly")) {
        if (friendly->length() > kMaxFriendlyLength)
            return std::nullopt;
        object.friendly = *friendly;
    }
    object.xml = xml;
    return object;
}

std::optional<MsnObject> ParseMsnObjectParameter(const wxString& parameter)
{
    if (parameter.empty() || parameter == wxT("0") || parameter.length() > kMaxMsnObjectText)
        return std::nullopt;
    return ParseMsnObject(UrlDecode(parameter));
}

MsnObject MakePictureObject(const wxString& creator, const std::vector<uint8_t>& data, const wxString& location)
{
    MsnObject object;
    object.creator = creator;
    object.size = static_cast<uint32_t>(data.size());
    object.type = kMsnObjectPicture;
    object.location = location;
    object.friendly = wxT("AAA="); // an empty name: one UTF-16 NUL
    uint8_t digest[kSha1Length];
    ComputeSha1Bytes(data.data(), data.size(), digest);
    object.sha1d = DigestText(digest);
    // The checksum input is each attribute name followed by its value, with no separators, in this
    // order. For example, creator "x", size 5 and type 3 start as "CreatorxSize5Type3". Size and
    // Type are formatted exactly as in the XML below, so the two agree.
    const wxString fields = wxT("Creator") + creator + wxT("Size") + wxString::Format(wxT("%u"), object.size) +
                            wxT("Type") + wxString::Format(wxT("%d"), object.type) + wxT("Location") + location +
                            wxT("Friendly") + object.friendly + wxT("SHA1D") + object.sha1d;
    const std::string fieldBytes = ToUtf8(fields);
    ComputeSha1Bytes(fieldBytes.data(), fieldBytes.size(), digest);
    object.sha1c = DigestText(digest);
    // Only creator and location go through EscapeAttribute; the numbers and Base64 texts contain
    // none of the escaped characters.
    object.xml = wxT("<msnobj Creator=\"") + EscapeAttribute(creator) + wxT("\" Size=\"") +
                 wxString::Format(wxT("%u"), object.size) + wxT("\" Type=\"") +
                 wxString::Format(wxT("%d"), object.type) + wxT("\" Location=\"") + EscapeAttribute(location) +
                 wxT("\" Friendly=\"") + object.friendly + wxT("\" SHA1D=\"") + object.sha1d + wxT("\" SHA1C=\"") +
                 object.sha1c + wxT("\"/>");
    return object;
}
