#include "ui/mainwindow/LoginPresenter.h"

#include "engine/MsnMessenger.h"
#include "engine/PresenceStatus.h"

#include <wx/intl.h>

LoginPresenter::LoginPresenter(MsnMessenger& engine, LoginView& view, LoginOwner& owner)
    : m_engine(engine), m_view(view), m_owner(owner)
{
}

loginform::FormState LoginPresenter::CurrentState() const
{
    return loginform::FormState(m_engine.GetState(), m_engine.IsReconnectPending());
}

void LoginPresenter::ShowState()
{
    m_view.LockFields(loginform::FieldsLocked(CurrentState()));
    ShowButton();
    ShowMessage();
}

void LoginPresenter::ShowButton()
{
    m_view.ShowButtonText(wxGetTranslation(loginform::ButtonKey(CurrentState())));
}

void LoginPresenter::ShowMessage()
{
    const loginform::FormState state = CurrentState();
    m_view.RunCountdown(state.reconnecting);
    m_view.ShowMessage(loginform::StateLine(state, m_engine.GetFailure(), m_engine.ReconnectSecondsLeft()));
}

bool LoginPresenter::FocusEmptyField(const wxString& address, const wxString& password)
{
    switch (loginform::NextStep(address, password)) {
    case loginform::Step::FocusAddress:
        m_view.FocusAddress();
        return true;
    case loginform::Step::FocusPassword:
        m_view.FocusPassword();
        return true;
    case loginform::Step::SignIn:
        break;
    }
    return false;
}

void LoginPresenter::FocusFirstEmpty()
{
    if (!FocusEmptyField(m_view.GetAddress(), m_view.GetPassword()))
        m_view.FocusButton();
}

void LoginPresenter::OnActionClicked()
{
    switch (loginform::ButtonAction(CurrentState())) {
    case loginform::Action::CancelSignIn:
        m_owner.CancelSignIn();
        ShowState();
        break;
    case loginform::Action::CancelReconnect:
        m_engine.CancelReconnect();
        ShowState();
        break;
    case loginform::Action::SignIn:
        OnEnter();
        break;
    }
}

void LoginPresenter::OnEnter()
{
    // A second Enter while connecting does not start over; one while a
    // reconnect waits signs in at once with what the form holds.
    if (!loginform::EnterSignsIn(CurrentState()))
        return;
    const wxString address = m_view.GetAddress();
    const wxString password = m_view.GetPassword();
    if (FocusEmptyField(address, password))
        return;
    m_engine.SignIn(address, password, PresenceStatus::GetCode(m_view.GetStatusIndex()));
    ShowState();
}
