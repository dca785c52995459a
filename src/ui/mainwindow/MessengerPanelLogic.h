#pragma once
// The decisions of an account page, apart from the page so tests can
// check them without a window: which tab image and text the page carries,
// when the sign-in form is shown, and the typing notice.
#include <wx/string.h>

#include "engine/MsnMessenger.h"

namespace messengerpage {

// The tab image of a page that is not signed in (also a new page).
int SignedOutImage();
// The tab image of a signed-in page for its own status code.
int OwnStatusImage(const wxString& statusCode);
// The tab image of a page that has an unread message (set only when the
// page is not the one in front).
int UnreadMessageImage();
bool MarksUnread(bool isCurrentPage);

// Every state except "signed in" shows the sign-in form.
bool ShowsSignInForm(MsnMessenger::State engineState);

// The line in the conversation area while no conversation is open: how to
// sign in, or how to start a conversation.
wxString EmptyConversationsHint(bool signedIn);

// The tab text of a new page, and the text a page keeps after a language
// change: a page whose account is signed in, or waits to sign in again by
// itself, keeps its account address; any other page becomes "Sign In"
// again (translated).
wxString NewPageText();
wxString PageTextAfterLanguageChange(bool keepsAccount, const wxString& currentText);

// "<address> is typing..." for the status line; empty when the page is not
// the one in front (only the page in front reports typing).
wxString TypingNotice(const wxString& address, bool isCurrentPage);

// Closing pages asks first while they have conversations open; the
// question (empty: close without asking).
wxString CloseQuestion(size_t openConversations);

} // namespace messengerpage
