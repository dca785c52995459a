#pragma once
// Records the warnings logged (ReportWarning) while it is the active log
// target; the previous target comes back when it goes.
#include <wx/log.h>

#include <vector>

class WarningRecorder : public wxLog
{
public:
    WarningRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~WarningRecorder() override { wxLog::SetActiveTarget(m_previous); }
    WarningRecorder(const WarningRecorder&) = delete;
    WarningRecorder& operator=(const WarningRecorder&) = delete;

    std::vector<wxString> warnings;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level == wxLOG_Warning)
            warnings.push_back(message);
    }

private:
    wxLog* m_previous;
};
