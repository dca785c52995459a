#pragma once
// Sets (or, with null, removes) an environment variable for a test and
// restores it when the object goes.
#include <wx/string.h>
#include <wx/utils.h>

class ScopedEnv
{
public:
    ScopedEnv(const wxString& name, const wxString* value)
        : m_name(name)
    {
        m_had = wxGetEnv(name, &m_old);
        if (value)
            wxSetEnv(name, *value);
        else
            wxUnsetEnv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            wxSetEnv(m_name, m_old);
        else
            wxUnsetEnv(m_name);
    }

private:
    wxString m_name;
    wxString m_old;
    bool m_had = false;
};

