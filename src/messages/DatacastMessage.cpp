/*
 * Makes nudge datacasts and reads the numeric ID field of received ones; the written headers are
 * only the MIME version and content type.
 */
#include "messages/DatacastMessage.h"

#include "util/ByteBuffer.h"

std::unique_ptr<DatacastMessage> DatacastMessage::CreateNudge()
{
    auto message = std::make_unique<DatacastMessage>();
    message->AddField("ID", wxString::Format("%d", kNudge));
    return message;
}

int DatacastMessage::GetId() const
{
    const wxString id = GetField("ID");
    // At most four digits with no sign, so "0001" gives 1 and the value always fits an int;
    // anything else gives 0.
    if (id.empty() || id.length() > 4 || !id.IsNumber() || id[0] == '-' || id[0] == '+')
        return 0;
    long value = 0;
    return id.ToLong(&value) ? static_cast<int>(value) : 0;
}

void DatacastMessage::WriteHeaders(ByteBuffer& out) const
{
    out.AppendUtf8(wxString("MIME-Version: 1.0\r\nContent-Type: ") + kContentType + "\r\n");
}
