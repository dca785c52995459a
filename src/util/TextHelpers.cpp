/*
 * Small parsing and formatting helpers that share no state: a bounded byte search, integer
 * formatting through wxString::Format, an atoi-style reader that saturates instead of overflowing
 * and is clamped again to int, a sign-and-digits check, and the kilobyte figure shown for sizes.
 */
#include "util/TextHelpers.h"

#include <climits>
#include <cstring>
#include <cwchar>

long FindBytes(const uint8_t* haystack, size_t haystackLength, const uint8_t* needle, size_t needleLength)
{
    if (haystackLength <= needleLength)
        return -1;
    // An empty needle is found at once; memcmp must not see its pointer,
    // which may be null.
    if (needleLength == 0)
        return 0;
    // With a 10-byte haystack and a 4-byte needle, lastStart is 5, so starts 0..5 are tried; start
    // 6, whose match would end on byte 9, is not. The length check above keeps this subtraction
    // from wrapping.
    const size_t lastStart = haystackLength - needleLength - 1;
    for (size_t start = 0; start <= lastStart; ++start) {
        if (std::memcmp(haystack + start, needle, needleLength) == 0)
            return long(start);
    }
    return -1;
}

wxString FormatInt(int number)
{
    return wxString::Format(wxT("%d"), number);
}

wxString FormatInt(long long number)
{
    return wxString::Format(wxT("%lld"), number);
}

long long ParseLeadingInteger(const wxString& text)
{
    wxString::const_iterator it = text.begin();
    const wxString::const_iterator end = text.end();
    // C isspace in the "C" locale: space, \t \n \v \f \r.
    while (it != end && ((*it) == ' ' || ((*it) >= '\t' && (*it) <= '\r')))
        ++it;
    bool negative = false;
    if (it != end && ((*it) == '+' || (*it) == '-')) {
        negative = (*it) == '-';
        ++it;
    }
    long long value = 0;
    for (; it != end && (*it) >= '0' && (*it) <= '9'; ++it) {
        const int digit = int((*it).GetValue() - '0');
        // Negative numbers are built downwards so that LLONG_MIN itself fits. Each check runs
        // before value*10 ± digit is computed. For 9223372036854775808, value 922337203685477580
        // exceeds (LLONG_MAX - 8) / 10 = 922337203685477579, so LLONG_MAX comes back and later
        // digits are ignored.
        if (negative) {
            if (value < (LLONG_MIN + digit) / 10)
                return LLONG_MIN;
            value = value * 10 - digit;
        } else {
            if (value > (LLONG_MAX - digit) / 10)
                return LLONG_MAX;
            value = value * 10 + digit;
        }
    }
    return value;
}

int ParseLeadingInt(const wxString& text)
{
    const long long value = ParseLeadingInteger(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

bool IsWholeNumber(const wxString& text)
{
    wxString::const_iterator it = text.begin();
    if (it != text.end() && ((*it) == '+' || (*it) == '-'))
        ++it;
    for (; it != text.end(); ++it) {
        if ((*it) < '0' || (*it) > '9')
            return false;
    }
    return true;
}

int64_t ToKilobytes(int64_t bytes)
{
    // Both 0 and 1024 give 1, and 2048 gives 2.
    return bytes > 1024 ? bytes / 1024 : 1;
}
