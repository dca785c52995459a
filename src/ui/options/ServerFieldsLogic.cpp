/*
 * Checks, loads and saves the three server fields: the notification server, the Passport address
 * and the certificate file. Every check and write uses the trimmed text. FirstBadField reports
 * only the first problem, in field order, and ProblemMessage turns it into text. Saving writes a
 * key only when its trimmed value differs from the stored one, and an empty Passport address falls
 * back to the default.
 */
#include "ui/options/ServerFieldsLogic.h"

#include "settings/GlobalSettings.h"
#include "settings/HostPort.h"

#include <wx/filename.h>
#include <wx/intl.h>

namespace serverfields {

namespace {

wxString Trimmed(wxString text)
{
    // Trims the right end, then the left, so "  host  " gives "host".
    return text.Trim(true).Trim(false);
}

} // namespace

Field FirstBadField(const Values& values, bool withCaFile)
{
    const wxString server = Trimmed(values.server);
    // An empty server is accepted. Otherwise the text is refused when ParseHostPort finds no host
    // in it.
    if (!server.empty() && ParseHostPort(server, GlobalSettings::DefaultNotificationPort).host.empty())
        return Field::Server;
    const wxString url = Trimmed(values.passportUrl);
    if (!url.empty() && !IsHttpsUrl(url))
        return Field::PassportUrl;
    const wxString caFile = Trimmed(values.caFile);
    // With withCaFile false the certificate file is not checked at all. An empty path always
    // passes.
    if (withCaFile && !caFile.empty() && !(wxFileName::FileExists(caFile) && wxFileName::IsFileReadable(caFile)))
        return Field::CaFile;
    return Field::None;
}

wxString ProblemMessage(Field field, const Values& values)
{
    switch (field) {
    case Field::None:
        break;
    case Field::Server:
        return wxString::Format(_("\"%s\" is not a server address. Write a host name or address, optionally followed "
                                  "by a colon and a port from 1 to 65535, such as messenger.example.com:1863."),
                                Trimmed(values.server));
    case Field::PassportUrl:
        return _("The Passport address must start with https://, so that your password never travels in clear.");
    case Field::CaFile:
        return wxString::Format(_("The certificate file \"%s\" cannot be read."), Trimmed(values.caFile));
    }
    // Field::None yields an empty message.
    return wxString();
}

Values Load(const GlobalSettings& settings)
{
    Values values;
    values.server = settings.GetServer();
    values.passportUrl = settings.ReadString(GlobalSettings::KeyPassportUrl, GlobalSettings::DefaultPassportUrl);
    values.caFile = settings.GetPassportCaFile();
    return values;
}

bool OpenAtFirst(const GlobalSettings& settings)
{
    // True while no server is stored.
    return settings.GetServer().empty();
}

void SaveServer(GlobalSettings& settings, const Values& values)
{
    const wxString server = Trimmed(values.server);
    // Written only when it differs from the stored value, so an unchanged field leaves the key
    // alone.
    if (server != settings.GetServer())
        settings.WriteString(GlobalSettings::KeyServer, server);
    wxString url = Trimmed(values.passportUrl);
    if (url.empty())
        url = GlobalSettings::DefaultPassportUrl;
    if (url != settings.ReadString(GlobalSettings::KeyPassportUrl, GlobalSettings::DefaultPassportUrl))
        settings.WriteString(GlobalSettings::KeyPassportUrl, url);
}

void SaveAll(GlobalSettings& settings, const Values& values)
{
    SaveServer(settings, values);
    // Adds the certificate file to SaveServer's keys, also written only when it changed.
    const wxString caFile = Trimmed(values.caFile);
    if (caFile != settings.GetPassportCaFile())
        settings.WriteString(GlobalSettings::KeyPassportCaFile, caFile);
}

} // namespace serverfields
