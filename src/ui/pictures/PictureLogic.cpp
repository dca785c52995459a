/*
 * Connects the engine's contact and own-picture data to the picture cache. Keys are SHA-1 hex
 * names, used only when PictureCache::IsValidName accepts them, and paths come from the engine.
 * The own picture is read back under a size bound and set through a private file that is removed
 * afterwards; conversation tabs are told which address to show.
 */
#include "ui/pictures/PictureLogic.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
#include <wx/intl.h>
#include "settings/SettingsFile.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <algorithm>

namespace picture {

wxString PictureKey(const MsnContact& contact)
{
    const auto& announced = contact.GetPicture();
    if (!announced)
        return wxString();
    const wxString key = announced->Sha1dHex();
    // A name IsValidName refuses becomes empty, which the cache treats as the default picture.
    return PictureCache::IsValidName(key) ? key : wxString();
}

wxString ContactPicturePath(const MsnMessenger& engine, const MsnContact& contact)
{
    // The engine names a file only once its bytes passed the checks.
    return PictureKey(contact).empty() ? wxString() : engine.GetPicturePath(contact.GetAddress());
}

wxString ContactPicturePath(const MsnMessenger& engine, const wxString& address)
{
    return engine.GetPicturePath(address);
}

wxString OwnPicturePath(const MsnMessenger& engine)
{
    return engine.GetOwnPicturePath();
}

wxString OwnPictureKey(const MsnMessenger& engine)
{
    const wxString key = engine.GetOwnPictureSha1();
    return PictureCache::IsValidName(key) ? key : wxString();
}

std::vector<uint8_t> ReadOwnPicture(const MsnMessenger& engine)
{
    const wxString path = OwnPicturePath(engine);
    wxFile file;
    if (path.empty() || !wxFileName::FileExists(path) || !file.Open(path))
        return {};
    const wxFileOffset length = file.Length();
    // At most kMaxOwnPictureBytes (1 MiB); an empty file or unknown length gives no bytes.
    if (length <= 0 || length > static_cast<wxFileOffset>(kMaxOwnPictureBytes))
        return {};
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (file.Read(data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        return {};
    return data;
}

wxString SetOwnPicture(MsnMessenger& engine, const std::vector<uint8_t>& png)
{
    using Refusal = MsnMessenger::PictureRefusal;
    // With no account there is no folder to write into; empty bytes get the same refusal text.
    if (engine.GetAccount().empty() || png.empty())
        return wxGetTranslation(MsnMessenger::PictureRefusalText(Refusal::NotSignedIn));
    // The engine takes a file: the prepared picture goes through a private
    // one beside the account's files, gone again once the engine copied it.
    const wxString folder = DataPaths::GetAccountFolder(engine.GetAccount());
    const wxString prepared = folder + "/picture-prepared.png";
    Refusal refusal = Refusal::CannotStore;
    // CannotStore stands when the bytes exceed 1 MiB or the file cannot be written; otherwise the
    // engine's own refusal is used.
    if (png.size() <= kMaxOwnPictureBytes && ReplacePrivateFile(prepared, png.data(), png.size()))
        refusal = engine.SetOwnPicture(prepared);
    // Removed on each path, whether the engine took the picture or not.
    wxRemoveFile(prepared);
    return refusal == Refusal::None ? wxString() : wxGetTranslation(MsnMessenger::PictureRefusalText(refusal));
}

void RemoveOwnPicture(MsnMessenger& engine)
{
    engine.RemoveOwnPicture();
}

TabPictures PicturesOfConversation(const std::vector<wxString>& participants, const wxString& lastSender)
{
    TabPictures shown;
    if (participants.empty())
        return shown;
    // Example: participants {a, b} with lastSender b give partner b and own false; with lastSender
    // c, who is not in, partner a; {a} alone gives partner a and own true.
    shown.own = participants.size() == 1;
    const bool senderIn = std::find(participants.begin(), participants.end(), lastSender) != participants.end();
    shown.partner = !shown.own && senderIn ? lastSender : participants.front();
    return shown;
}

} // namespace picture
