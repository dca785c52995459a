#pragma once
// One received chat line as handed to the views with
// EVT_MSN_MESSAGE_RECEIVED. Filled once on the owner thread before it is
// posted; shared by the event and read-only afterwards.

#include <memory>

#include <wx/string.h>

#include "engine/ChatStyle.h"

class MsnSession;

class IncomingText
{
public:
    std::shared_ptr<MsnSession> session;
    wxString sender;
    wxString text;
    // Point size from the user's own chat font; face, effects and colour
    // from the message.
    ChatStyle style;
};
