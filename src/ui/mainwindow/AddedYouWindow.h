#pragma once
// The one window of an account page that lists the people who added the
// user, each waiting for an answer: the chosen person is allowed or
// blocked, and added back when the box is ticked. Its AddedYouPresenter
// keeps the queue and decides; the window is made hidden on the first
// arrival and hides again when the queue is empty or the user closes it.
//
// Thread: GUI.
#include "ui/mainwindow/AddedYouPresenter.h"

#include <wx/dialog.h>

class MsnMessenger;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxStaticText;

class AddedYouWindow : public wxDialog, private AddedYouView
{
public:
    // A child of the page whose account was added (it goes with the page).
    AddedYouWindow(wxWindow* page, MsnMessenger& engine);

    AddedYouPresenter& GetPresenter() { return m_presenter; }
    // After a language change.
    void RefreshTexts();

    // ---- for tests and pictures ----
    wxListBox* GetList() const { return m_list; }
    wxCheckBox* GetAddBackBox() const { return m_addBack; }
    wxButton* GetAllowButton() const { return m_allow; }
    wxButton* GetBlockButton() const { return m_block; }
    wxStaticText* GetMoreNote() const { return m_more; }

private:
    // AddedYouView
    void ShowWindow() override;
    void CloseWindow() override { Hide(); }
    void AppendPerson(const AddedPerson& person) override;
    void RemovePerson(size_t index) override;
    void ShowMoreCount(size_t more) override;

    void Answer(bool block);
    void UpdateButtons();

    AddedYouPresenter m_presenter;
    wxListBox* m_list = nullptr;
    wxCheckBox* m_addBack = nullptr;
    wxButton* m_allow = nullptr;
    wxButton* m_block = nullptr;
    wxStaticText* m_more = nullptr;
    wxStaticText* m_intro = nullptr;
    wxButton* m_close = nullptr;
    size_t m_moreCount = 0;
};
