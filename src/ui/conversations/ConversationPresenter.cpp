/*
 * Carries out one conversation tab's gestures against the engine and its session, asking the
 * ConversationView to show or collect what is needed and ConversationLogic for each rule.
 * SendInput is the main path: prepare the text, check the sign-in state, show the line, hand it to
 * the session, clear the input. State kept across calls is the once-per-wait note flag, the time
 * of the last sent nudge on a replaceable clock, and the closed flag that makes Close act once.
 */
#include "ui/conversations/ConversationPresenter.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/MsnSessionList.h"
#include "ui/conversations/ConversationLogic.h"
#include "ui/conversations/EmoticonLogic.h"

#include <algorithm>
#include <chrono>

// Milliseconds of std::chrono::steady_clock since its own epoch; only differences between readings
// mean anything.
ConversationClock SteadyMillisClock()
{
    return [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
}

ConversationPresenter::ConversationPresenter(MsnMessenger& engine, std::shared_ptr<MsnSession> session,
                                             ConversationView& view)
    : m_engine(engine), m_session(std::move(session)), m_view(view), m_clock(SteadyMillisClock())
{
}

void ConversationPresenter::SendInput()
{
    // A read-only input sends nothing, so Enter is ignored while the partner is offline.
    if (!m_view.IsInputEditable())
        return;
    // What the chat style's headers leave of a message, at most the line limit.
    const conversation::Outgoing out = conversation::PrepareOutgoing(
        m_view.GetInput(), std::min(conversation::kMaxTextBytes, m_session->MaxTextBytes()));
    switch (out.check) {
    case conversation::SendCheck::Nothing:
        return;
    case conversation::SendCheck::TooLong:
        m_view.ShowTooLong(out.excessCharacters);
        return;
    case conversation::SendCheck::Send:
        break;
    }
    // Being signed in resets the note flag, so the next wait shows its note again; signed out and
    // not reconnecting, the text stays in the input.
    if (m_engine.IsSignedIn()) {
        m_waitingNoteShown = false;
    } else if (!m_engine.IsReconnecting()) {
        m_view.ShowNote(&conversation::SignedOutNote);
        return;
    }
    // Shown before it is handed to the session, so the line appears even while it waits for the
    // sign-in.
    m_view.ShowOwnLine(out.text);
    // While the account signs in again the conversation keeps the line
    // until it can go.
    m_session->SendText(out.text);
    m_view.ClearInput();
    // Reached while reconnecting: the note comes only with the first line of each wait.
    if (!m_engine.IsSignedIn() && !m_waitingNoteShown) {
        m_waitingNoteShown = true;
        m_view.ShowNote(&conversation::WaitingForSignInNote);
    }
}

int ConversationPresenter::TabImage() const
{
    const auto& participants = m_session->GetParticipants();
    wxString status;
    // The partner's status is looked up only for a one-to-one conversation while signed in and
    // with the partner on the contact list; otherwise it stays empty.
    if (participants.size() == 1 && m_engine.IsSignedIn())
        if (const MsnContactList* list = m_engine.GetContactList())
            if (auto contact = list->FindContact(participants.front()))
                status = contact->GetShownStatus();
    return conversation::TabImage(participants.size(), status);
}

void ConversationPresenter::OnInputChanged()
{
    if (m_view.IsInputEditable() && !m_view.GetInput().empty())
        m_session->SendTyping();
}

void ConversationPresenter::OnPartnerStatusChanged(const wxString& shownStatus)
{
    const bool editable = conversation::EditorEditable(shownStatus);
    // Offline closes the session's connection before the input turns read-only; coming online
    // again only makes the input editable.
    if (!editable)
        m_session->CloseConnection();
    m_view.SetInputEditable(editable);
}

bool ConversationPresenter::CanReachPartner() const
{
    return m_session->CanInviteDirectly();
}

void ConversationPresenter::ChangeFont(const FontSpec& current, const TextColour& currentColour)
{
    FontSpec font = current;
    TextColour colour = currentColour;
    if (m_view.ChooseChatFont(font, colour))
        UseFont(font, colour);
}

void ConversationPresenter::InsertEmoticon()
{
    if (!m_view.IsInputEditable())
        return;
    const int chosen = m_view.ChooseEmoticon();
    // Cancel (-1) or any index outside Emoticons() inserts nothing.
    if (chosen < 0 || static_cast<size_t>(chosen) >= Emoticons().size())
        return;
    m_view.InsertInput(ShortcutToInsert(static_cast<size_t>(chosen), m_view.GetInputBeforeCaret()));
}

void ConversationPresenter::UseFont(const FontSpec& font, const TextColour& colour)
{
    m_view.UseChatFont(font, colour);
    AccountSettings* settings = m_engine.GetAccountSettings();
    // The view always takes the font; the account keeps it only while signed in and when settings
    // exist.
    if (m_engine.IsSignedIn() && settings) {
        settings->SetTextColour(colour);
        settings->SetFont(font);
    }
}

void ConversationPresenter::SendFile()
{
    const wxString path = m_view.ChooseFileToSend();
    if (!path.empty())
        SendFile(path);
}

void ConversationPresenter::SendFile(const wxString& path)
{
    m_session->SendFile(path);
}

bool ConversationPresenter::CanNudge() const
{
    // Reads the clock at each call, so the answer changes as time passes without any event.
    return CanReachPartner() && conversation::NudgeIntervalPassed(m_nudgeSent, m_lastNudgeSent, m_clock());
}

void ConversationPresenter::SendNudge()
{
    if (!CanNudge())
        return;
    m_nudgeSent = true;
    // The clock is read again for the stored time, after CanNudge accepted.
    m_lastNudgeSent = m_clock();
    m_session->SendNudge();
    m_view.ShowNote(&conversation::NudgeSentNote);
}

void ConversationPresenter::OnNudgeReceived(const wxString& senderAddress)
{
    // The sender's label is fetched now and captured; the note text is built from it whenever the
    // view asks, in the language of that moment.
    m_view.ShowNote([label = m_engine.GetContactLabel(senderAddress)] { return conversation::NudgeReceivedNote(label); });
    const AccountSettings* settings = m_engine.GetAccountSettings();
    // Without account settings the window is still asked to shake.
    if (settings && !settings->GetShakeOnNudge())
        return;
    m_view.Shake();
}

void ConversationPresenter::Close()
{
    // A second call does nothing, so the session is removed from the engine's list only once.
    if (m_closed)
        return;
    m_closed = true;
    m_engine.GetSessions().Remove(m_session);
}
