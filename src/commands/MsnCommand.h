#pragma once
// One MSNP10 command line: code, optional transaction id, parameters.
// Incoming commands are built by CommandFactory::CreateIncoming on the
// transport thread that read the line; outgoing ones are built by their
// sender, serialised and dropped. A command is used by one thread at a time.

#include <cstddef>
#include <vector>

#include <wx/string.h>

class ByteBuffer;

class MsnCommand
{
public:
    virtual ~MsnCommand();

    const wxString& GetName() const { return m_name; }
    // Empty when index is not below the parameter count.
    wxString GetParam(size_t index) const;
    // Parameter read the way atoi reads it (0 when missing or not a number),
    // saturated to the int range.
    int GetParamInt(size_t index) const;
    // Same without narrowing, for lengths that must be bounds-checked.
    long long GetParamInt64(size_t index) const;
    size_t GetParamCount() const { return m_params.size(); }
    const std::vector<wxString>& GetParams() const { return m_params; }
    // Last parameter, or the empty text when there is none.
    wxString GetLastParam() const;
    // A received parameter exactly as it was on the line, before URL
    // decoding: for tokens that are passed on verbatim (the Passport
    // challenge). Empty when missing or for outgoing commands.
    wxString GetRawParam(size_t index) const;

    void AddParam(const wxString& text);
    void AddParam(int number);

    int GetTransactionId() const { return m_transactionId; }

    // Fills name, transaction id (when this class reads one) and parameters
    // from a received line. Fields are separated by runs of spaces; a
    // trailing CR/LF is ignored; parameters are URL-decoded.
    void Parse(const wxString& line);
    // Appends the line with "\r\n" as UTF-8. Parameters go out as given.
    void Serialize(ByteBuffer& buffer) const;
    // The line without "\r\n", for diagnostics.
    wxString ToLine() const;

protected:
    // Incoming: `readsTransactionId` says whether the second word of a
    // received line is the transaction id. The id stays -1 until Parse.
    explicit MsnCommand(bool readsTransactionId);
    // Outgoing: sets the code and, when `drawsTransactionId`, takes the next
    // id from CommandFactory right away (so ids may skip values for commands
    // built but never sent).
    MsnCommand(const wxString& name, bool drawsTransactionId);

private:
    wxString m_name;
    std::vector<wxString> m_params;
    std::vector<wxString> m_rawParams;
    int m_transactionId = -1;
    bool m_hasTransactionId = false;
};
