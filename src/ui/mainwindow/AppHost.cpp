/*
 * Finds the AppHost by casting the running wxApp, or gives null.
 */
#include "ui/mainwindow/AppHost.h"

#include <wx/app.h>

AppHost* GetAppHost()
{
    return dynamic_cast<AppHost*>(wxTheApp);
}
