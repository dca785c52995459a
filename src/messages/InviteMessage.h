#pragma once
// Old-style invitation (text/x-msmsgsinvite). Parsed so it can be
// recognised and dropped; never sent.

#include "messages/MsnMessage.h"

class InviteMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "text/x-msmsgsinvite";

    InviteMessage() : MsnMessage(kContentType, "A") {}

    MessageKind GetKind() const override { return MessageKind::Invite; }
};
