/*
 * Builds JSON text for JsonObject. JsonQuote turns a wxString into a quoted UTF-8 string, escaping
 * what JSON needs and writing every other character as UTF-8 bytes. Each Add appends a key and its
 * value to the body, comma-separated, in call order; ToString wraps the body in braces, so nested
 * objects and object arrays are copied in as finished text. Repeated keys are not detected.
 */
#include "cli/JsonWriter.h"

#include <cstdio>

namespace {

// Encodes one code point as one to four bytes, e.g. U+00E9 gives 0xC3 (0xC0|3) and 0xA9
// (0x80|0x29). Codes above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, uint32_t code)
{
    if (code > 0x10FFFF)
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Lowercase hex in six characters plus the terminator; every code JsonQuote escapes is at most
// 0xFFFF, so the output fits the buffer.
void AppendEscape(std::string& out, uint32_t code)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(code));
    out += buffer;
}

} // namespace

std::string JsonQuote(const wxString& text)
{
    std::string out;
    // Only a first guess: escapes and multibyte characters grow the string past it.
    out.reserve(text.length() + 2);
    out += '"';
    for (wxUniChar ch : text) {
        const uint32_t code = ch.GetValue();
        switch (code) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            // Controls, DEL, lone surrogates and the line separators that
            // break JavaScript readers all go out escaped.
            if (code < 0x20 || code == 0x7F || (code >= 0xD800 && code <= 0xDFFF) || code == 0x2028 ||
                code == 0x2029)
                AppendEscape(out, code);
            else
                AppendUtf8(out, code);
        }
    }
    out += '"';
    return out;
}

// The comma goes in only when the body already holds something, so the first key has none.
void JsonObject::AddKey(const char* key)
{
    if (!m_body.empty())
        m_body += ',';
    // Keys are quoted and escaped the same way as string values.
    m_body += JsonQuote(wxString::FromUTF8(key));
    m_body += ':';
}

JsonObject& JsonObject::Add(const char* key, const wxString& value)
{
    AddKey(key);
    m_body += JsonQuote(value);
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const char* value)
{
    return Add(key, wxString::FromUTF8(value));
}

JsonObject& JsonObject::Add(const char* key, long long value)
{
    AddKey(key);
    // Plain decimal, with a leading minus for negatives.
    m_body += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Add(const char* key, bool value)
{
    AddKey(key);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const std::vector<wxString>& values)
{
    AddKey(key);
    m_body += '[';
    // An empty vector gives "[]".
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            m_body += ',';
        m_body += JsonQuote(values[i]);
    }
    m_body += ']';
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const std::vector<JsonObject>& objects)
{
    AddKey(key);
    m_body += '[';
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i)
            m_body += ',';
        m_body += objects[i].ToString();
    }
    m_body += ']';
    return *this;
}

JsonObject& JsonObject::Add(const char* key, const JsonObject& object)
{
    AddKey(key);
    m_body += object.ToString();
    return *this;
}
