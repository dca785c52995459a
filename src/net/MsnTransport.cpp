#include "net/MsnTransport.h"

#include "util/Warnings.h"
#include "util/ToolkitThreads.h"

#include <wx/intl.h>

MsnTransport::MsnTransport(TransportListener* ownerConnection)
    : wxThread(wxTHREAD_JOINABLE), owner(ownerConnection)
{
}

MsnTransport::~MsnTransport() = default;

void MsnTransport::SetHostPort(const wxString& newHost, int newPort)
{
    host = newHost;
    port = newPort;
}

bool MsnTransport::Start()
{
    PrepareToolkitForThreads();
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        ReportWarning(_("start thread error"));
        return false;
    }
    started = true;
    return true;
}

void MsnTransport::Join()
{
    if (started.exchange(false))
        Wait();
}

void MsnTransport::Stop()
{
    stopRequested = true;
}
