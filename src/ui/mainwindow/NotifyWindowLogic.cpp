/*
 * Turns the dialog's answer into an ordered list of contact-list actions: an optional add, then
 * exactly one of allow or block, or nothing when signed out.
 */
#include "ui/mainwindow/NotifyWindowLogic.h"

namespace addednotice {

std::vector<ListAction> AnswerActions(bool signedIn, bool addToContacts, bool block)
{
    std::vector<ListAction> actions;
    if (!signedIn)
        return actions;
    if (addToContacts)
        actions.push_back(ListAction::AddToContacts);
    actions.push_back(block ? ListAction::Block : ListAction::Allow);
    return actions;
}

} // namespace addednotice
