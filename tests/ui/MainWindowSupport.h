#pragma once
// Shared pieces of the main-window tests: the program's App started once in
// this process, a main window per test, and the way a person works the
// controls (typing into fields, Enter, clicking buttons and menu items);
// with what they share with the presenter tests (uisupport/TestAccounts.h).
#include "uisupport/TestAccounts.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LoginPanel;
class MainFrame;
class MessengerPanel;
class MsnMessenger;
class wxButton;
class wxSearchCtrl;
class wxTextCtrl;
class wxWindow;

namespace mainwindowtest {

// The accounts, the server suite, the driven clock and the other people.
using namespace uitest;

// Starts the application once per process (data folder, settings,
// language, presence icons) and hides the window it opens.
void EnsureAppStarted();

// A main window for one test, destroyed (with its pages' engines) at the
// end of the test.
class Window
{
public:
    Window();
    ~Window();
    MainFrame& Frame() const { return *m_frame; }
    MessengerPanel* Page(size_t index) const;
    MessengerPanel* CurrentPage() const;

private:
    MainFrame* m_frame;
};

// What a person does.
void Type(wxTextCtrl* field, const wxString& text);
void Type(wxSearchCtrl* field, const wxString& text);
void PressEnter(wxTextCtrl* field);
void Click(wxButton* button);
void ChooseMenu(MainFrame& frame, int id);
// Types address and password into the page's form, picks the status and
// clicks Sign In.
void SignInFromForm(MessengerPanel& page, const wxString& address, const wxString& password,
                    int statusIndex = 0);
bool WaitSignedIn(MessengerPanel& page);

// The form's state line as shown, read as one line (the label wraps to the
// form's width).
wxString ShownMessage(LoginPanel& form);

wxString PageText(MessengerPanel& page);
int PageImage(MessengerPanel& page);
bool MenuEnabled(MainFrame& frame, int id);

// The text the desktop toolkit draws on the button (its label widget, with
// the access key's mark removed), which may differ from what the toolkit
// wrapper holds as the button's label.
wxString DrawnButtonText(wxButton& button);

} // namespace mainwindowtest
