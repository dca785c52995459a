#pragma once
// An outgoing message of a conversation until it is acknowledged, refused
// or expired. Owned by MsnSession's pending list; owner thread only.

#include <cstdint>
#include <memory>

#include "messages/MsnMessage.h"

struct PendingMessage
{
    static constexpr int kNotSent = 0;
    static constexpr int kAcknowledged = -1;
    static constexpr int kRefused = -2;

    std::unique_ptr<MsnMessage> message;
    // Session clock, seconds, when the message was handed to the session.
    int64_t queuedAt = 0;
    // kNotSent, the transaction id of the MSG that carried it (> 0),
    // kAcknowledged or kRefused.
    int status = kNotSent;
    // Set once the user was told the message failed, so a NAK followed by
    // the sweep never reports it twice.
    bool reported = false;

    bool IsSent() const { return status > 0; }
};
