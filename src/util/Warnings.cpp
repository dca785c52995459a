#include "util/Warnings.h"

#include <wx/log.h>

void ReportWarning(const wxString& text)
{
    // "%s" keeps a text that happens to hold '%' from being read as a format.
    wxLogWarning("%s", text);
}
