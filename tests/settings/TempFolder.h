#pragma once
// A fresh folder below the system's temporary folder, removed with
// everything in it when the object goes.
#include <wx/filename.h>
#include <wx/string.h>

#include <cstdlib>
#include <string>

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/wrenlix-test-XXXXXX").ToStdString();
        if (::mkdtemp(pattern.data()))
            m_path = wxString::FromUTF8(pattern.c_str());
    }
    ~TempFolder()
    {
        if (!m_path.empty())
            wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const wxString& Path() const { return m_path; }
    wxString File(const wxString& name) const { return m_path + "/" + name; }

private:
    wxString m_path;
};
