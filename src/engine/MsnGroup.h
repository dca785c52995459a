#pragma once
// A contact group: the server's id and its name.
// Thread: owner thread of the engine only; held by std::shared_ptr and
// renamed in place.
#include <wx/string.h>

class MsnGroup
{
public:
    MsnGroup() = default;
    MsnGroup(const wxString& id, const wxString& name) : m_id(id), m_name(name) {}

    const wxString& GetId() const { return m_id; }
    void SetId(const wxString& id) { m_id = id; }

    const wxString& GetName() const { return m_name; }
    void SetName(const wxString& name) { m_name = name; }

private:
    wxString m_id;
    wxString m_name;
};
