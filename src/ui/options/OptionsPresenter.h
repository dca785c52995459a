#pragma once
// The Options dialog's presenter: it loads the settings into the dialog,
// decides which controls are enabled, asks for folders, checks the fields
// when the user confirms and writes the settings back (sending a changed
// display name to the server). The dialog is an OptionsView and only shows
// and reports. The rules themselves are in OptionsLogic.h.
//
// Thread: GUI (the engine's owner thread).
#include "ui/options/OptionsLogic.h"
#include "ui/options/ServerFieldsLogic.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class MsnMessenger;

// What the presenter asks of the dialog.
class OptionsView
{
public:
    enum class Folder
    {
        History,
        ReceivedFiles,
    };

    virtual ~OptionsView() = default;

    virtual void ShowAccountValues(const options::AccountValues& values) = 0;
    // A connection of -1 leaves the choice as it is.
    virtual void ShowConnectionValues(const options::ConnectionValues& values) = 0;
    virtual void ShowFolder(Folder folder, const wxString& path) = 0;
    virtual void ShowControlStates(const options::ControlStates& states) = 0;
    // The fields as they stand; the connection is -1 while none is chosen.
    virtual options::AccountValues GetAccountValues() const = 0;
    virtual options::ConnectionValues GetConnectionValues() const = 0;

    // The directory chooser, starting at `start`; empty when cancelled.
    virtual wxString ChooseFolder(const wxString& start) = 0;
    // The port field refused: the message, with the field in front.
    virtual void ShowPortRefused(const wxString& message) = 0;

    // The notification server, the Passport address and the certificate
    // file, as they stand.
    virtual serverfields::Values GetServerValues() const = 0;
    virtual void ShowServerValues(const serverfields::Values& values) = 0;
    // A server field refused: the message, with that field in front.
    virtual void ShowServerRefused(serverfields::Field field, const wxString& message) = 0;
    // The file chooser for the certificate file, starting at `start`; empty
    // when cancelled.
    virtual wxString ChooseCaFile(const wxString& start) = 0;
    // A line under the proxy fields about where the proxy password is kept
    // (empty: nothing to say).
    virtual void ShowProxyPasswordNote(const wxString& note) = 0;

    // "My picture": the file chooser for an image; empty when cancelled.
    virtual wxString ChoosePictureFile() = 0;
    // The image file made into the user's picture (PNG bytes, 96×96);
    // empty when it cannot be read.
    virtual std::vector<uint8_t> MakePicture(const wxString& path) = 0;
    // The picture shown on the page; empty: the default picture.
    virtual void ShowOwnPicture(const std::vector<uint8_t>& png) = 0;
    virtual void ShowPictureRefused(const wxString& message) = 0;
};

class OptionsPresenter
{
public:
    // `engine`: the account in front, or null when there is no page.
    OptionsPresenter(MsnMessenger* engine, OptionsView& view);

    // Fills the dialog from the settings (the account's only while it is
    // signed in), then the control states.
    void Load();
    // Which controls are enabled, for the choices as they stand.
    void UpdateControls();
    // The user's gestures.
    void OnChoiceChanged() { UpdateControls(); }
    void OnChooseFolder(OptionsView::Folder folder);
    void OnChooseCaFile();
    // "My picture": choose an image, or remove the picture. Either takes
    // effect with OK.
    void OnChoosePicture();
    void OnRemovePicture();
    // OK: checks the fields and saves; false (the dialog stays) when a
    // field is refused.
    bool OnConfirm();
    // Writes the dialog's values to the settings.
    void Save();

private:
    bool SignedIn() const;

    MsnMessenger* m_engine;
    OptionsView& m_view;
    // The display name as Load showed it.
    wxString m_shownName;
    // The folders in use while the settings leave them to their default
    // (empty when a folder is set).
    wxString m_defaultHistoryFolder;
    wxString m_defaultFilesFolder;
    // The user's picture as the dialog shows it, and whether it differs
    // from the one the account has.
    std::vector<uint8_t> m_picture;
    bool m_pictureChanged = false;
};
