#include "net/MsnTransport.h"

#include "util/Warnings.h"
#include "util/ToolkitThreads.h"

#include <wx/intl.h>

MsnTransport::MsnTransport(TransportListener* ownerConnection)
    : wxThread(wxTHREAD_JOINABLE), m_owner(ownerConnection)
{
}

MsnTransport::~MsnTransport() = default;

void MsnTransport::SetHostPort(const wxString& newHost, int newPort)
{
    m_host = newHost;
    m_port = newPort;
}

bool MsnTransport::Start()
{
    PrepareToolkitForThreads();
    if (Create() != wxTHREAD_NO_ERROR || Run() != wxTHREAD_NO_ERROR) {
        ReportWarning(_("start thread error"));
        return false;
    }
    m_started = true;
    return true;
}

void MsnTransport::Join()
{
    if (m_started.exchange(false))
        Wait();
}

void MsnTransport::Stop()
{
    m_stopRequested = true;
}
