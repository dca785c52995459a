#pragma once
// The presenter of one conversation tab: it holds the conversation and
// decides what the user's gestures in the tab do. Sending a file is the
// one path for it, from the tab's input box or from the contact list (which
// opens the tab first). The tab is a ConversationView and only shows and
// reports.
//
// Thread: GUI (the engine's owner thread).
#include <wx/string.h>

#include <memory>

class MsnMessenger;
class MsnSession;

// What the presenter asks of the tab.
class ConversationView
{
public:
    virtual ~ConversationView() = default;

    // The file chooser; empty when cancelled.
    virtual wxString ChooseFileToSend() = 0;
};

class ConversationPresenter
{
public:
    ConversationPresenter(MsnMessenger& engine, std::shared_ptr<MsnSession> session, ConversationView& view);

    MsnSession& GetSession() const { return *m_session; }
    const std::shared_ptr<MsnSession>& GetSessionPtr() const { return m_session; }

    // "Change Font" and "Send File" need a partner the conversation can
    // reach.
    bool CanReachPartner() const;
    // "Send File": asks for a file and offers it.
    void SendFile();
    // Offers the file to the conversation's partner.
    void SendFile(const wxString& path);

private:
    MsnMessenger& m_engine;
    std::shared_ptr<MsnSession> m_session;
    ConversationView& m_view;
};
