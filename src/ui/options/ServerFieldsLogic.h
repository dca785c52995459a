#pragma once
// The server fields the sign-in form and Options > Connection share: the
// notification server ("host" or "host:port"), the Passport address (https
// only) and, in Options, the file of extra certificate authorities. How
// they are read from and written to the program-wide settings ("server",
// "passportUrl", "passportCaFile"), which entry is refused and why.
#include <wx/string.h>

class GlobalSettings;

namespace serverfields {

struct Values
{
    wxString server;      // empty: the default server
    wxString passportUrl; // empty: the default Passport address
    wxString caFile;      // empty: the system's authorities only
};

enum class Field
{
    None,
    Server,
    PassportUrl,
    CaFile,
};

// The first field that cannot be used, in the order above; None when all
// can. The certificate file is checked only when `withCaFile` (the sign-in
// form does not show it): it must be a readable file.
Field FirstBadField(const Values& values, bool withCaFile);
// Why the field is refused, as a whole translated sentence.
wxString ProblemMessage(Field field, const Values& values);

// The stored values as the user wrote them (the Passport address even when
// it is not https, so it can be mended).
Values Load(const GlobalSettings& settings);
// Whether the sign-in form opens its server fields by itself: no server
// was ever set.
bool OpenAtFirst(const GlobalSettings& settings);
// Writes the server and the Passport address (an empty one as the
// default), trimmed; SaveAll writes the certificate file too.
void SaveServer(GlobalSettings& settings, const Values& values);
void SaveAll(GlobalSettings& settings, const Values& values);

} // namespace serverfields
