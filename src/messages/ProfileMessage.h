#pragma once
// The profile the notification server sends after sign-in. Its payload is
// header lines only, so every line (e.g. "ClientIP") is read as a body
// field: use GetField.

#include "messages/MsnMessage.h"

class ProfileMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "text/x-msmsgsprofile";

    ProfileMessage() : MsnMessage(kContentType, "N") {}

    MessageKind GetKind() const override { return MessageKind::Profile; }
};
