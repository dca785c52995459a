/*
 * Connects the Options dialog's controls to an OptionsPresenter, which reads and fills them
 * through the OptionsView methods. The dialog inherits OptionsView privately, so only the
 * presenter, which holds the dialog as a view reference, calls those methods. Outside code uses
 * LoadValues, SaveValues or GetPresenter instead. The getters hand tests the raw controls, so a
 * test can set fields and then drive the presenter's gestures directly.
 */
#pragma once
// The modal "Options" dialog: the display name, message display, history
// and received-files folders of the account in front (editable only while
// it is signed in), and the program-wide connection (direct, HTTP gateway,
// HTTP gateway through a proxy). OK checks the fields and writes the
// settings; Cancel discards every edit. The dialog shows and reports; its
// OptionsPresenter decides.
//
// Thread: GUI.
#include "ui/options/OptionsPresenter.h"

#include <wx/propdlg.h>

class MsnMessenger;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

// Deriving privately from OptionsView keeps the Show/Get/Choose methods off the dialog's public
// face. The presenter is their only caller.
class ConfigWindow : public wxPropertySheetDialog, private OptionsView
{
public:
    // `engine`: the account in front, or null when there is no page.
    ConfigWindow(wxWindow* parent, MsnMessenger* engine);

    // Fills the controls from the settings.
    void LoadValues() { m_presenter.Load(); }
    // Writes the controls back (OK does this after checking the fields).
    void SaveValues() { m_presenter.Save(); }

    // ---- for tests ----
    wxTextCtrl* GetDisplayNameField() const { return m_displayName; }
    wxTextCtrl* GetPersonalMessageField() const { return m_personalMessage; }
    wxCheckBox* GetShowTimeStampBox() const { return m_showTimeStamp; }
    wxCheckBox* GetShowNewLineBox() const { return m_showNewLine; }
    wxCheckBox* GetShowEmoticonsBox() const { return m_showEmoticons; }
    wxCheckBox* GetKeepHistoryBox() const { return m_keepHistory; }
    wxTextCtrl* GetHistoryFolderField() const { return m_historyFolder; }
    wxButton* GetHistoryFolderButton() const { return m_historyButton; }
    wxTextCtrl* GetFilesFolderField() const { return m_filesFolder; }
    wxButton* GetFilesFolderButton() const { return m_filesButton; }
    // `connection` must be 0, 1 or 2 (kDirect, kGateway, kGatewayViaProxy). The stored value -1
    // ("none chosen") has no button.
    wxRadioButton* GetConnectionButton(int connection) const { return m_connection[connection]; }
    wxTextCtrl* GetProxyAddressField() const { return m_proxyAddress; }
    wxTextCtrl* GetProxyPortField() const { return m_proxyPort; }
    wxTextCtrl* GetProxyUsernameField() const { return m_proxyUsername; }
    wxTextCtrl* GetProxyPasswordField() const { return m_proxyPassword; }
    wxStaticText* GetNextSignInNote() const { return m_note; }
    wxTextCtrl* GetServerField() const { return m_server; }
    wxTextCtrl* GetPassportField() const { return m_passport; }
    wxTextCtrl* GetCaFileField() const { return m_caFile; }
    wxStaticText* GetProxyPasswordNote() const { return m_proxyNote; }
    wxStaticBitmap* GetPicture() const { return m_picture; }
    wxButton* GetChoosePictureButton() const { return m_choosePicture; }
    wxButton* GetRemovePictureButton() const { return m_removePicture; }
    wxCheckBox* GetShowPicturesBox() const { return m_showPictures; }
    wxCheckBox* GetShakeOnNudgeBox() const { return m_shakeOnNudge; }
    // Returned by reference so tests can call OnConfirm, OnChoosePicture and the other gestures on
    // the same presenter the dialog uses.
    OptionsPresenter& GetPresenter() { return m_presenter; }

private:
    // OptionsView
    void ShowAccountValues(const options::AccountValues& values) override;
    void ShowConnectionValues(const options::ConnectionValues& values) override;
    void ShowFolder(Folder folder, const wxString& path) override;
    void ShowControlStates(const options::ControlStates& states) override;
    options::AccountValues GetAccountValues() const override;
    options::ConnectionValues GetConnectionValues() const override;
    wxString ChooseFolder(const wxString& start) override;
    void ShowPortRefused(const wxString& message) override;
    serverfields::Values GetServerValues() const override;
    void ShowServerValues(const serverfields::Values& values) override;
    void ShowServerRefused(serverfields::Field field, const wxString& message) override;
    wxString ChooseCaFile(const wxString& start) override;
    void ShowProxyPasswordNote(const wxString& note) override;
    wxString ChoosePictureFile() override;
    std::vector<uint8_t> MakePicture(const wxString& path) override;
    void ShowOwnPicture(const std::vector<uint8_t>& png) override;
    void ShowPictureRefused(const wxString& message) override;
    void ShowConnectionPage();

    int ChosenConnection() const;
    void OnOk(wxCommandEvent& event);

    // Declared before the control pointers, so it is constructed while they are still null. Its
    // constructor only stores the engine and the view, so it touches no control until Load or a
    // gesture runs.
    OptionsPresenter m_presenter;

    // Each control pointer stays null until the dialog creates that control.
    wxTextCtrl* m_displayName = nullptr;
    wxTextCtrl* m_personalMessage = nullptr;
    wxCheckBox* m_showTimeStamp = nullptr;
    wxCheckBox* m_showNewLine = nullptr;
    wxCheckBox* m_showEmoticons = nullptr;
    wxCheckBox* m_showPictures = nullptr;
    wxCheckBox* m_shakeOnNudge = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxButton* m_choosePicture = nullptr;
    wxButton* m_removePicture = nullptr;
    wxCheckBox* m_keepHistory = nullptr;
    wxTextCtrl* m_historyFolder = nullptr;
    wxButton* m_historyButton = nullptr;
    wxTextCtrl* m_filesFolder = nullptr;
    wxButton* m_filesButton = nullptr;
    // One radio button per connection value, indexed 0 to 2. All are null until created.
    wxRadioButton* m_connection[3] = {};
    wxTextCtrl* m_proxyAddress = nullptr;
    wxTextCtrl* m_proxyPort = nullptr;
    wxTextCtrl* m_proxyUsername = nullptr;
    wxTextCtrl* m_proxyPassword = nullptr;
    wxStaticText* m_note = nullptr;
    wxStaticText* m_proxyNote = nullptr;
    wxTextCtrl* m_server = nullptr;
    wxTextCtrl* m_passport = nullptr;
    wxTextCtrl* m_caFile = nullptr;
    wxButton* m_caFileButton = nullptr;
};
