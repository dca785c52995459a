#include "ui/conversations/ConversationPresenter.h"

#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "transfer/SessionTransfers.h"

ConversationPresenter::ConversationPresenter(MsnMessenger& engine, std::shared_ptr<MsnSession> session,
                                             ConversationView& view)
    : m_engine(engine), m_session(std::move(session)), m_view(view)
{
}

bool ConversationPresenter::CanReachPartner() const
{
    return m_session->CanInviteDirectly();
}

void ConversationPresenter::SendFile()
{
    const wxString path = m_view.ChooseFileToSend();
    if (!path.empty())
        SendFile(path);
}

void ConversationPresenter::SendFile(const wxString& path)
{
    if (SessionTransfers* transfers = m_session->GetTransfers())
        transfers->SendFile(path);
}
