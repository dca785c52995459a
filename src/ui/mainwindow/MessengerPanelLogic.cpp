/*
 * Answers the account page's questions with plain values: tab image indices from the
 * PresenceStatus table, tab and hint texts from the current translation catalog, and whether the
 * sign-in form shows. Each function reads only its arguments and the catalog, so the calls can
 * come in any order and need no window.
 */
#include "ui/mainwindow/MessengerPanelLogic.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"

#include <wx/intl.h>

namespace messengerpage {

int SignedOutImage()
{
    return PresenceStatus::IconOffline;
}

int OwnStatusImage(const wxString& statusCode)
{
    return PresenceStatus::GetIconIndex(statusCode);
}

int UnreadMessageImage()
{
    return PresenceStatus::IconMessage;
}

bool MarksUnread(bool isCurrentPage)
{
    return !isCurrentPage;
}

bool ShowsSignInForm(MsnMessenger::State engineState)
{
    // Only SignedIn is tested, so every other value of the engine's state, whatever it is, keeps
    // the form shown.
    return engineState != MsnMessenger::State::SignedIn;
}

wxString NewPageText()
{
    return _("Sign In");
}

wxString PageTextAfterLanguageChange(bool keepsAccount, const wxString& currentText)
{
    return keepsAccount ? currentText : NewPageText();
}

wxString TypingNotice(const wxString& address, bool isCurrentPage)
{
    if (!isCurrentPage)
        return wxString();
    return wxString::Format(_(L"%s is typing…"), address);
}

wxString CloseQuestion(size_t openConversations)
{
    if (openConversations == 0)
        return wxString();
    // wxPLURAL picks the singular or plural sentence by the catalog's plural rule for
    // openConversations, and the count is then put in through %zu; for example 3 gives "…ends 3
    // open conversations. Close anyway?".
    return wxString::Format(wxPLURAL("Closing signs the account out and ends %zu open conversation. Close anyway?",
                                     "Closing signs the account out and ends %zu open conversations. Close anyway?",
                                     openConversations),
                            openConversations);
}

wxString EmptyConversationsHint(bool signedIn)
{
    return signedIn ? _("Double-click a contact to start a conversation.")
                    : _("Sign in with your address and password to see your contacts.");
}

} // namespace messengerpage
