#pragma once
// One JSON object per output line, keys in the order they were added. Just
// enough JSON for the command-line client's events: strings, integers,
// booleans, arrays of strings and arrays of objects.
#include <string>
#include <vector>

#include <wx/string.h>

class JsonObject
{
public:
    JsonObject& Add(const char* key, const wxString& value);
    JsonObject& Add(const char* key, const char* value);
    JsonObject& Add(const char* key, long long value);
    JsonObject& Add(const char* key, int value) { return Add(key, static_cast<long long>(value)); }
    JsonObject& Add(const char* key, bool value);
    JsonObject& Add(const char* key, const std::vector<wxString>& values);
    JsonObject& Add(const char* key, const std::vector<JsonObject>& objects);
    JsonObject& Add(const char* key, const JsonObject& object);

    // The object as UTF-8 text, without a line end.
    std::string ToString() const { return "{" + m_body + "}"; }

private:
    void AddKey(const char* key);

    std::string m_body;
};

// `text` as a quoted JSON string (UTF-8), every character that JSON
// requires escaped and every other control character as \u00XX.
std::string JsonQuote(const wxString& text);
