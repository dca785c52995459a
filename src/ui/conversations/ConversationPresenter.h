#pragma once
// The presenter of one conversation tab: it holds the conversation and
// decides what the user's gestures in the tab do: what Enter sends and what
// it refuses, when the other side hears that the user types, when the input
// box takes keys, the chat font the account keeps, sending a file and
// closing. Sending a file is the one path for it, from the tab's input box
// or from the contact list (which opens the tab first). Only Close ends the
// conversation in the engine; the tab's window never does. The tab is a
// ConversationView and only shows and reports. The rules are in
// ConversationLogic.h.
//
// Thread: GUI (the engine's owner thread).
#include "settings/AccountSettings.h"
#include "ui/conversations/TranscriptLogic.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class MsnMessenger;
class MsnSession;

// What the presenter asks of the tab.
class ConversationView
{
public:
    virtual ~ConversationView() = default;

    // The input box.
    virtual wxString GetInput() const = 0;
    virtual bool IsInputEditable() const = 0;
    virtual void SetInputEditable(bool editable) = 0;
    // Empty again, without a change report.
    virtual void ClearInput() = 0;

    // The user's own line, in the transcript at once.
    virtual void ShowOwnLine(const wxString& text) = 0;
    // A note in the conversation (not a box): the input is too long by
    // this many characters. The input stays.
    virtual void ShowTooLong(size_t excessCharacters) = 0;
    // The file chooser; empty when cancelled.
    virtual wxString ChooseFileToSend() = 0;
    // The font chooser, starting at the font and colour typed text takes;
    // false when cancelled.
    virtual bool ChooseChatFont(FontSpec& font, TextColour& colour) = 0;
    // Typed text takes this font and colour from now on (the whole input
    // too).
    virtual void UseChatFont(const FontSpec& font, const TextColour& colour) = 0;
    // The emoticon chooser: the index in Emoticons() of the one chosen,
    // -1 when cancelled.
    virtual int ChooseEmoticon() = 0;
    // Writes the text into the input box at the caret (over a selection).
    virtual void InsertInput(const wxString& text) = 0;
    // The character before the caret (or the selection); 0 at the start.
    virtual wxUniChar GetInputBeforeCaret() const = 0;
    // A note in the transcript, in the language of the moment.
    virtual void ShowNote(LocalText words) = 0;
    // Asks the window holding the conversation to shake briefly (the
    // window decides whether it does).
    virtual void Shake() = 0;
};

// Milliseconds on a clock that never goes back.
using ConversationClock = std::function<int64_t()>;
ConversationClock SteadyMillisClock();

class ConversationPresenter
{
public:
    ConversationPresenter(MsnMessenger& engine, std::shared_ptr<MsnSession> session, ConversationView& view);

    MsnSession& GetSession() const { return *m_session; }
    const std::shared_ptr<MsnSession>& GetSessionPtr() const { return m_session; }

    // Enter: sends the input, refuses a text that is too long, or does
    // nothing (white space only, read-only input). While the account signs
    // in again the line is shown and waits in the conversation for the
    // sign-in (a note says so, once per wait); signed out for good, the
    // text stays in the input and a note says why.
    void SendInput();
    // The input changed: the other side is told (the conversation limits
    // how often, and only once connected).
    void OnInputChanged();
    // The only partner changed status: offline closes the connection and
    // makes the input read-only; back online makes it editable again.
    void OnPartnerStatusChanged(const wxString& shownStatus);

    // The tab's image: the group picture, or the partner's presence icon
    // while the account is signed in (offline otherwise: nobody's presence
    // is known then).
    int TabImage() const;

    // "Change Font" and "Send File" need a partner the conversation can
    // reach.
    bool CanReachPartner() const;
    // "Change Font": asks for a font, starting at the one typed text takes.
    void ChangeFont(const FontSpec& current, const TextColour& currentColour);
    // The font chosen: typed text takes it, and the account settings keep
    // it (while signed in) for the user's lines from now on.
    void UseFont(const FontSpec& font, const TextColour& colour);
    // "Send File": asks for a file and offers it.
    void SendFile();
    // Offers the file to the conversation's partner.
    void SendFile(const wxString& path);
    // The emoticon chooser (its button, the input's menu): the chosen
    // emoticon's shortcut goes into the input at the caret, as typed text
    // would. Nothing while the input is read-only.
    void InsertEmoticon();

    // "Send a Nudge": offered while the partner can be reached; the user
    // sends at most one in five seconds (a second one meanwhile is
    // ignored). Sending writes a note.
    bool CanNudge() const;
    void SendNudge();
    // A nudge arrived (the engine lets at most one through in five
    // seconds): a note, and the window is asked to shake unless the
    // account turned shaking off (the window shakes at most once in five
    // seconds, whichever conversation asks).
    void OnNudgeReceived(const wxString& senderAddress);
    // The clock the interval between sent nudges is measured on.
    void SetClock(ConversationClock clock) { m_clock = std::move(clock); }

    // The tab closes: the conversation leaves the engine (its connection
    // closes). Once only.
    void Close();

private:
    MsnMessenger& m_engine;
    std::shared_ptr<MsnSession> m_session;
    ConversationView& m_view;
    bool m_closed = false;
    // The note that lines wait for the sign-in was shown in this wait.
    bool m_waitingNoteShown = false;
    ConversationClock m_clock;
    bool m_nudgeSent = false;
    int64_t m_lastNudgeSent = 0;
};
