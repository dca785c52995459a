/*
 * Stores a command's code, transaction id and parameters and turns them back into a line. Parse
 * rebuilds all of them from a received line and keeps each parameter twice at the same index:
 * URL-decoded for GetParam and verbatim for GetRawParam. AddParam fills only the decoded list, so
 * outgoing commands have no raw parameters. ToLine and Serialize write the code, then the id when
 * the class uses one, then the parameters joined by single spaces.
 */
#include "commands/MsnCommand.h"

#include "util/ByteBuffer.h"
#include "commands/CommandFactory.h"
#include "util/TextHelpers.h"
#include "util/UrlCoding.h"

MsnCommand::MsnCommand(bool readsTransactionId)
    : m_hasTransactionId(readsTransactionId)
{
}

MsnCommand::MsnCommand(const wxString& name, bool drawsTransactionId)
    : m_name(name)
    , m_transactionId(drawsTransactionId ? CommandFactory::NextTransactionId() : -1)
    , m_hasTransactionId(drawsTransactionId)
{
}

MsnCommand::~MsnCommand() = default;

wxString MsnCommand::GetParam(size_t index) const
{
    return index < m_params.size() ? m_params[index] : wxString();
}

int MsnCommand::GetParamInt(size_t index) const
{
    return index < m_params.size() ? ParseLeadingInt(m_params[index]) : 0;
}

long long MsnCommand::GetParamInt64(size_t index) const
{
    return index < m_params.size() ? ParseLeadingInteger(m_params[index]) : 0;
}

wxString MsnCommand::GetLastParam() const
{
    return m_params.empty() ? wxString() : m_params.back();
}

void MsnCommand::AddParam(const wxString& text)
{
    m_params.push_back(text);
}

void MsnCommand::AddParam(int number)
{
    m_params.push_back(FormatInt(number));
}

void MsnCommand::Parse(const wxString& line)
{
    // Everything is reset first, so an object parsed twice keeps nothing from the earlier line.
    // The id goes back to -1 even for classes that read none.
    m_name.clear();
    m_params.clear();
    m_rawParams.clear();
    m_transactionId = -1;

    size_t end = line.length();
    // Trailing CR and LF characters, in any order, are excluded by moving `end` back rather than
    // by copying the line.
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n'))
        --end;

    size_t fieldIndex = 0;
    size_t pos = 0;
    while (pos < end) {
        // Runs of spaces, leading ones included, produce no empty fields.
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        size_t fieldEnd = line.find(' ', pos);
        // When there is no further space, the field runs to the end of the stripped line.
        if (fieldEnd == wxString::npos || fieldEnd > end)
            fieldEnd = end;
        const wxString field = line.substr(pos, fieldEnd - pos);
        if (fieldIndex == 0)
            m_name = field;
        else if (fieldIndex == 1 && m_hasTransactionId)
            m_transactionId = ParseLeadingInt(field);
        else {
            // Both lists grow together, so an index names the same word in each.
            m_params.push_back(UrlDecode(field));
            m_rawParams.push_back(field);
        }
        ++fieldIndex;
        pos = fieldEnd;
    }
}

wxString MsnCommand::GetRawParam(size_t index) const
{
    return index < m_rawParams.size() ? m_rawParams[index] : wxString();
}

void MsnCommand::Serialize(ByteBuffer& buffer) const
{
    buffer.AppendUtf8(ToLine() + wxT("\r\n"));
}

wxString MsnCommand::ToLine() const
{
    wxString line = m_name;
    if (m_hasTransactionId) {
        line += wxT(' ');
        // A class that reads an id but has not parsed a line writes -1 here.
        line += FormatInt(m_transactionId);
    }
    for (const wxString& param : m_params) {
        line += wxT(' ');
        // Parameters go out unencoded; one that holds spaces becomes several words on the wire.
        line += param;
    }
    return line;
}
