/*
 * Shared helpers for the main-window UI tests: starting the app once, pumping events until a
 * condition holds or time runs out, opening and destroying a frame, and driving text fields,
 * buttons and menus by sending their events straight to the handlers. TestEnvironmentReady must be
 * called first, since only it checks the display and starts the app. The last part reads the text
 * a button actually draws by calling GTK functions looked up at run time.
 */
#include "MainWindowSupport.h"

#include "app/App.h"
#include "app/GuiTestSupport.h"
#include "settings/GlobalSettings.h"
#include "engine/MsnMessenger.h"
#include "ui/mainwindow/LoginPanel.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/mainwindow/MessengerNotebook.h"
#include "ui/mainwindow/MessengerPanel.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/srchctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <chrono>

#include <dlfcn.h>

namespace mainwindowtest {

void EnsureAppStarted()
{
    // The flag is set before CallOnInit, so a failed start is not tried again by later calls.
    static bool started = false;
    if (started)
        return;
    started = true;
    App& app = wxGetApp();
    ASSERT_TRUE(app.CallOnInit());
    // No desktop notifications from the tests (what the window would show
    // is checked in ArrivalPresenterTest).
    GlobalSettings::Get()->WriteInt(GlobalSettings::KeyNotifications, 0);
    // The tests open their own windows.
    if (MainFrame* frame = app.GetMainFrame())
        frame->Hide();
    guitest::PumpEvents(50);
}

} // namespace mainwindowtest

namespace uitest {

bool TestEnvironmentReady()
{
    // Without a display the app is never started.
    if (!guitest::HaveDisplay())
        return false;
    mainwindowtest::EnsureAppStarted();
    return true;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before any pumping, so one already true returns at once; each round
    // pumps about 10 ms, so 10000 ms allows roughly 1000 rounds.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        guitest::PumpEvents(10);
    }
    return true;
}

} // namespace uitest

namespace mainwindowtest {

Window::Window() : m_frame(new MainFrame("Wrenlix", wxPoint(50, 50), wxSize(800, 600)))
{
    m_frame->Show();
    guitest::PumpEvents(20);
}

Window::~Window()
{
    // Destroy only schedules deletion; the weak reference clears once the frame is really deleted,
    // which is what the wait watches for.
    wxWeakRef<MainFrame> frame(m_frame);
    m_frame->Destroy();
    PumpUntil([&] { return !frame; }, 30000);
}

MessengerPanel* Window::Page(size_t index) const
{
    return m_frame->GetNotebook()->GetPanel(index);
}

MessengerPanel* Window::CurrentPage() const
{
    return m_frame->GetCurrentPanel();
}

void Type(wxTextCtrl* field, const wxString& text)
{
    // As typed: the field's own text events follow.
    field->SetFocus();
    // SetValue, unlike ChangeValue, sends the field's text-changed event, so handlers react as if
    // the user had typed.
    field->SetValue(text);
}

void Type(wxSearchCtrl* field, const wxString& text)
{
    field->SetFocus();
    field->SetValue(text);
}

void PressEnter(wxTextCtrl* field)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    // The event carries the field's current text, as a real Enter press would.
    enter.SetString(field->GetValue());
    field->GetEventHandler()->ProcessEvent(enter);
}

void Click(wxButton* button)
{
    // A disabled button fails here, and the assertion leaves the function before any click is
    // sent.
    ASSERT_TRUE(button->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

void ChooseMenu(MainFrame& frame, int id)
{
    // The id is checked against the menu bar, so an item disabled there is never sent.
    ASSERT_TRUE(frame.GetMenuBar()->IsEnabled(id)) << "menu item " << id << " is disabled";
    wxCommandEvent choose(wxEVT_MENU, id);
    choose.SetEventObject(&frame);
    frame.GetEventHandler()->ProcessEvent(choose);
}

void SignInFromForm(MessengerPanel& page, const wxString& address, const wxString& password, int statusIndex)
{
    LoginPanel* form = page.GetLoginPanel();
    Type(form->GetAddressField(), address);
    Type(form->GetPasswordField(), password);
    form->GetStatusChoice()->SetSelection(statusIndex);
    Click(form->GetActionButton());
}

bool WaitSignedIn(MessengerPanel& page)
{
    // Being signed in is not enough: the page must also have built its contact panel.
    return PumpUntil([&] { return page.GetEngine().IsSignedIn() && page.GetContactPanel(); });
}

wxString ShownMessage(LoginPanel& form)
{
    wxString text = form.GetMessage()->GetLabel();
    // A message wrapped over several lines compares as one line.
    text.Replace("\n", " ");
    return text;
}

wxString PageText(MessengerPanel& page)
{
    // The page's parent is taken as its notebook, and the page's index there selects the tab.
    auto* notebook = static_cast<MessengerNotebook*>(page.GetParent());
    return notebook->GetPageText(static_cast<size_t>(notebook->FindPage(&page)));
}

int PageImage(MessengerPanel& page)
{
    auto* notebook = static_cast<MessengerNotebook*>(page.GetParent());
    return notebook->GetPageImage(static_cast<size_t>(notebook->FindPage(&page)));
}

bool MenuEnabled(MainFrame& frame, int id)
{
    return frame.GetMenuBar()->IsEnabled(id);
}

} // namespace mainwindowtest

namespace mainwindowtest {

namespace {

// The GTK functions, looked up in the running program (the tests build
// against the toolkit wrapper only).
template <typename Function>
Function Gtk(const char* name)
{
    // RTLD_DEFAULT searches every loaded library; an unknown name yields null.
    return reinterpret_cast<Function>(::dlsym(RTLD_DEFAULT, name));
}

// The first label widget at or below `widget`, or null.
void* FindLabel(void* widget)
{
    using TypeFunction = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Children = void* (*)(void*);
    using FreeList = void (*)(void*);
    // The function-local statics mean each lookup happens only on the first call.
    static const auto labelType = Gtk<TypeFunction>("gtk_label_get_type");
    static const auto containerType = Gtk<TypeFunction>("gtk_container_get_type");
    static const auto isA = Gtk<IsA>("g_type_check_instance_is_a");
    static const auto children = Gtk<Children>("gtk_container_get_children");
    static const auto freeList = Gtk<FreeList>("g_list_free");
    // If any lookup failed, the search returns null rather than calling through null.
    if (!widget || !labelType || !containerType || !isA || !children || !freeList)
        return nullptr;
    if (isA(widget, labelType()))
        return widget;
    if (!isA(widget, containerType()))
        return nullptr;
    // Matches the field order of GLib's GList node so the returned list can be walked.
    struct List
    {
        void* data;
        List* next;
        List* prev;
    };
    List* list = static_cast<List*>(children(widget));
    void* found = nullptr;
    // Depth-first search that stops at the first label found.
    for (List* item = list; item && !found; item = item->next)
        found = FindLabel(item->data);
    // Frees only the list nodes, not the child widgets.
    freeList(list);
    return found;
}

} // namespace

wxString DrawnButtonText(wxButton& button)
{
    using Text = const char* (*)(void*);
    static const auto text = Gtk<Text>("gtk_label_get_text");
    void* label = FindLabel(button.GetHandle());
    EXPECT_TRUE(label && text) << "no label widget in the button";
    // When no label is found, the expectation fails and an empty string is returned.
    return label && text ? wxString::FromUTF8(text(label)) : wxString();
}

} // namespace mainwindowtest
