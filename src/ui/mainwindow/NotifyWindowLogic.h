#pragma once
// What answering the "added you" dialog sends, apart from the dialog.
#include <vector>

namespace addednotice {

enum class ListAction
{
    AddToContacts, // forward list
    Allow,         // allow list
    Block,         // block list
};

// In order. Nothing when the account is no longer signed in.
std::vector<ListAction> AnswerActions(bool signedIn, bool addToContacts, bool block);

} // namespace addednotice
