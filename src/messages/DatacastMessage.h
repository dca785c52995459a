#pragma once
// A datacast (text/x-msnmsgr-datacast): a short signal to the others of a
// conversation, named by the number in its "ID" body field. ID 1 is a
// nudge. Goes with acknowledgement letter "N" (ACKed only on failure).

#include "messages/MsnMessage.h"

class DatacastMessage : public MsnMessage
{
public:
    static constexpr const char* kContentType = "text/x-msnmsgr-datacast";
    static constexpr int kNudge = 1;

    DatacastMessage() : MsnMessage(kContentType, "N") {}

    static std::unique_ptr<DatacastMessage> CreateNudge();

    MessageKind GetKind() const override { return MessageKind::Datacast; }

    // The "ID" field; 0 when it is missing or not a plain number.
    int GetId() const;
    bool IsNudge() const { return GetId() == kNudge; }

    void WriteHeaders(ByteBuffer& out) const override;
};
