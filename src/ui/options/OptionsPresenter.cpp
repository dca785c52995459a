/*
 * Drives the Options dialog through an OptionsView. Load fills the view from the account and
 * global settings. Gestures update the view and re-run UpdateControls. OnConfirm checks the fields
 * and then calls Save. State from Load is kept until Save: the shown display name, the default
 * folders and the picture. Save uses it to send only a changed name and to store an untouched
 * default folder as empty. Picture choices only change m_picture and m_pictureChanged, and reach
 * the account when Save runs.
 */
#include "ui/options/OptionsPresenter.h"

#include "engine/MsnContact.h"
#include "engine/MsnMessenger.h"
#include "settings/AccountSettings.h"
#include "settings/GlobalSettings.h"
#include "ui/pictures/PictureLogic.h"

OptionsPresenter::OptionsPresenter(MsnMessenger* engine, OptionsView& view) : m_engine(engine), m_view(view) {}

bool OptionsPresenter::SignedIn() const
{
    // All three must hold. With a null engine (no page), a signed-out account or no account
    // settings, the account fields are neither loaded nor saved.
    return m_engine && m_engine->IsSignedIn() && m_engine->GetAccountSettings();
}

void OptionsPresenter::Load()
{
    if (SignedIn()) {
        // The own contact may be absent, in which case an empty current name is passed.
        const auto own = m_engine->GetOwnContact();
        options::AccountValues values =
            options::LoadAccount(*m_engine->GetAccountSettings(), own ? own->GetName() : wxString());
        // A folder left to its default shows the one in use.
        m_defaultHistoryFolder = values.historyFolder.empty() ? m_engine->GetHistoryFolder() : wxString();
        m_defaultFilesFolder = values.fileTransferFolder.empty() ? m_engine->GetReceivedFilesFolder() : wxString();
        if (values.historyFolder.empty())
            values.historyFolder = m_defaultHistoryFolder;
        if (values.fileTransferFolder.empty())
            values.fileTransferFolder = m_defaultFilesFolder;
        // SaveAccount compares against this to decide whether to tell the server.
        m_shownName = values.displayName;
        m_view.ShowAccountValues(values);
        m_picture = picture::ReadOwnPicture(*m_engine);
        m_view.ShowOwnPicture(m_picture);
    }
    // Connection and server fields load whether or not an account is signed in. They are skipped
    // only when no global settings exist.
    if (const GlobalSettings* settings = GlobalSettings::Get()) {
        m_view.ShowConnectionValues(options::LoadConnection(*settings));
        m_view.ShowServerValues(serverfields::Load(*settings));
        m_view.ShowProxyPasswordNote(options::ProxyPasswordNote(settings->GetProxyPasswordPlace() == GlobalSettings::ProxyPasswordPlace::Keyring));
    }
    // Runs last, so it reads the values just shown.
    UpdateControls();
}

void OptionsPresenter::UpdateControls()
{
    // Reads the view rather than the settings, so states follow unsaved choices such as ticking
    // keep-history.
    m_view.ShowControlStates(options::ComputeControlStates(
        SignedIn(), m_view.GetAccountValues().keepHistory,
        m_view.GetConnectionValues().connection == options::kGatewayViaProxy, !m_picture.empty()));
}

void OptionsPresenter::OnChoosePicture()
{
    if (!SignedIn())
        return;
    const wxString path = m_view.ChoosePictureFile();
    if (path.empty())
        return;
    std::vector<uint8_t> made = m_view.MakePicture(path);
    // An unreadable file leaves the current picture and flag untouched.
    if (made.empty()) {
        m_view.ShowPictureRefused(options::UnreadablePictureMessage(path));
        return;
    }
    m_picture = std::move(made);
    // Choosing and then removing both set the flag, so Save writes whatever the final state is.
    m_pictureChanged = true;
    m_view.ShowOwnPicture(m_picture);
    UpdateControls();
}

void OptionsPresenter::OnRemovePicture()
{
    if (!SignedIn() || m_picture.empty())
        return;
    m_picture.clear();
    m_pictureChanged = true;
    m_view.ShowOwnPicture(m_picture);
    UpdateControls();
}

void OptionsPresenter::OnChooseFolder(OptionsView::Folder folder)
{
    const options::AccountValues values = m_view.GetAccountValues();
    // The chooser starts at the folder in the field, including an edit not yet saved.
    const wxString& start =
        folder == OptionsView::Folder::History ? values.historyFolder : values.fileTransferFolder;
    const wxString chosen = m_view.ChooseFolder(start);
    if (!chosen.empty())
        m_view.ShowFolder(folder, chosen);
}

void OptionsPresenter::OnChooseCaFile()
{
    serverfields::Values values = m_view.GetServerValues();
    const wxString chosen = m_view.ChooseCaFile(values.caFile);
    if (chosen.empty())
        return;
    values.caFile = chosen;
    m_view.ShowServerValues(values);
}

bool OptionsPresenter::OnConfirm()
{
    const options::ConnectionValues connection = m_view.GetConnectionValues();
    // The port is checked before the server fields, so one OK shows at most one refusal.
    if (!options::IsAcceptablePort(connection.proxyPort, connection.connection == options::kGatewayViaProxy)) {
        m_view.ShowPortRefused(options::InvalidPortMessage());
        return false;
    }
    const serverfields::Values server = m_view.GetServerValues();
    // true also requires the certificate file to exist and be readable.
    const serverfields::Field bad = serverfields::FirstBadField(server, true);
    if (bad != serverfields::Field::None) {
        m_view.ShowServerRefused(bad, serverfields::ProblemMessage(bad, server));
        return false;
    }
    // Saves only once every check has passed. A refusal returns false and writes nothing.
    Save();
    return true;
}

void OptionsPresenter::Save()
{
    if (SignedIn()) {
        options::AccountValues values = m_view.GetAccountValues();
        // The default shown and not changed stays the default (it follows
        // the data folder), not a folder written down.
        if (!m_defaultHistoryFolder.empty() && values.historyFolder == m_defaultHistoryFolder)
            values.historyFolder.clear();
        if (!m_defaultFilesFolder.empty() && values.fileTransferFolder == m_defaultFilesFolder)
            values.fileTransferFolder.clear();
        options::SaveAccount(*m_engine, *m_engine->GetAccountSettings(), values, m_shownName);
        if (m_pictureChanged) {
            // Cleared before writing, so a second Save does not resend the same picture.
            m_pictureChanged = false;
            if (m_picture.empty()) {
                picture::RemoveOwnPicture(*m_engine);
            } else {
                const wxString refused = picture::SetOwnPicture(*m_engine, m_picture);
                // A refusal is shown, but Save goes on to the global settings, and OnConfirm still
                // returns true.
                if (!refused.empty())
                    m_view.ShowPictureRefused(refused);
            }
        }
    }
    if (GlobalSettings* settings = GlobalSettings::Get()) {
        options::SaveConnection(*settings, m_view.GetConnectionValues());
        serverfields::SaveAll(*settings, m_view.GetServerValues());
    }
}
