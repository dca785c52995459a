#pragma once
// How the messenger page turns the engine's contact-list events into calls
// on its contact tree. Each handler lets the event go on, so other views
// of the page (conversation tabs) can take the same event.
//
// Thread: GUI.
#include <functional>

class ContactTreeCtrl;
class wxEvtHandler;

// `tree` gives the page's current contact tree, or null before the first
// sign-in.
void ForwardContactListEvents(wxEvtHandler& page, std::function<ContactTreeCtrl*()> tree);
