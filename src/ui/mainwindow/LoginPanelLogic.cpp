/*
 * Pure functions that turn a FormState into what the sign-in form shows: the state line, whether
 * fields lock, what the button and Enter do, where the focus goes, and how the state line wraps.
 * The reconnect flag is checked before the engine state for the message key, the lock and the
 * button, so a reconnect wait counts as one whatever the engine reports.
 */
#include "ui/mainwindow/LoginPanelLogic.h"

#include "engine/MsnMessenger.h"
#include "ui/mainwindow/SignInMessageLogic.h"

#include <wx/intl.h>

namespace loginform {

wxString MessageKey(const FormState& state)
{
    if (state.reconnecting)
        return MsnMessenger::ReconnectingText();
    switch (state.engine) {
    case MsnMessenger::State::Connecting:
    case MsnMessenger::State::ConnectFailed:
    case MsnMessenger::State::ConnectionBroken:
    case MsnMessenger::State::LoginFailed:
        return MsnMessenger::StateText(state.engine);
    default:
        return wxString();
    }
}

wxString MessageText(const FormState& state, int secondsLeft)
{
    const wxString key = MessageKey(state);
    if (key.empty())
        return wxString();
    if (state.reconnecting)
        return wxString::Format(wxGetTranslation(key), secondsLeft);
    return wxGetTranslation(key);
}

wxString StateLine(const FormState& state, const SignInFailureInfo& failure, int secondsLeft)
{
    const wxString text = MessageText(state, secondsLeft);
    // Only the three failure states add the failure's sentence; Connecting and the rest show
    // MessageText alone.
    const bool afterFailure = state.engine == MsnMessenger::State::ConnectFailed
        || state.engine == MsnMessenger::State::ConnectionBroken || state.engine == MsnMessenger::State::LoginFailed;
    const wxString sentence = afterFailure ? SignInMessage(failure) : wxString();
    if (sentence.empty())
        return text;
    const wxString details = SignInDetails(failure);
    const wxString detailsLine = details.empty() ? wxString() : wxT("\n") + details;
    if (!state.reconnecting)
        return sentence + detailsLine;
    if (failure.kind == SignInFailure::ConnectionBroken)
        return text;
    // For example, a ConnectFailed engine during a reconnect wait gives the sentence, a blank, the
    // countdown, and then the details on their own line.
    return sentence + wxT(" ") + text + detailsLine;
}

bool FieldsLocked(const FormState& state)
{
    return state.reconnecting || state.engine == MsnMessenger::State::Connecting;
}

Action ButtonAction(const FormState& state)
{
    // Reconnecting is checked first, so a wait gives CancelReconnect even while the engine reads
    // Connecting.
    if (state.reconnecting)
        return Action::CancelReconnect;
    if (state.engine == MsnMessenger::State::Connecting)
        return Action::CancelSignIn;
    return Action::SignIn;
}

bool ButtonCancels(const FormState& state)
{
    return ButtonAction(state) != Action::SignIn;
}

wxString ButtonKey(const FormState& state)
{
    return ButtonCancels(state) ? wxTRANSLATE("Cancel") : wxTRANSLATE("Sign In");
}

bool EnterSignsIn(const FormState& state)
{
    return ButtonAction(state) != Action::CancelSignIn;
}

Step NextStep(const wxString& address, const wxString& password)
{
    // The address is checked first, so with both fields empty the focus goes to the address.
    if (address.empty())
        return Step::FocusAddress;
    if (password.empty())
        return Step::FocusPassword;
    return Step::SignIn;
}

wxString EmptyFieldMessage(Step step)
{
    switch (step) {
    case Step::FocusAddress:
        return _("Type the email address of your account.");
    case Step::FocusPassword:
        return _("Type your password.");
    case Step::SignIn:
        break;
    }
    return wxString();
}

namespace {

// Scripts written without blanks between words: a line may break between
// any two of their characters.
bool BreaksAnywhere(wxUniChar c)
{
    const auto code = c.GetValue();
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF);
}

} // namespace

wxString WrapText(const wxString& text, int width, const std::function<int(const wxString&)>& measure)
{
    // Example with 10 pixels per character and a width of 35, for "ab cd": the blank records a
    // break at 2 and is not measured. Adding "c" makes "ab c" 40 wide, so "ab" and a newline are
    // written, the line restarts as "c" without the blank, and the result is "ab\ncd".
    wxString wrapped;
    wxString line;
    size_t lastBreak = wxString::npos; // in `line`: where it may end
    bool breakIsBlank = false;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        // A line break already in the text ends the line as it stands and forgets the last break
        // point.
        if (c == '\n') {
            wrapped << line << '\n';
            line.clear();
            lastBreak = wxString::npos;
            continue;
        }
        if (c == ' ') {
            lastBreak = line.length();
            breakIsBlank = true;
        } else if (BreaksAnywhere(c) && !line.empty()) {
            lastBreak = line.length();
            breakIsBlank = false;
        }
        line << c;
        // A blank is never measured because it becomes the break. With no break point yet, the
        // line simply grows past the width.
        if (c == ' ' || measure(line) <= width || lastBreak == wxString::npos)
            continue;
        // The line ends at its last break; the rest starts the next one.
        wrapped << line.substr(0, lastBreak) << '\n';
        // A blank break drops the blank itself, while a script break keeps every character and
        // starts the next line at the character the break was recorded before.
        line = line.substr(lastBreak + (breakIsBlank ? 1 : 0));
        lastBreak = wxString::npos;
    }
    return wrapped + line;
}

wxString NoKeyringReason()
{
    return _("No keyring answers on this desktop, so no password can be remembered.");
}

wxString ReadingKeyringText()
{
    return _(L"Reading the keyring…");
}

} // namespace loginform
