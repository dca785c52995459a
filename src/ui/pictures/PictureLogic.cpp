#include "ui/pictures/PictureLogic.h"

#include "engine/MsnContact.h"
#include "engine/MsnContactList.h"
#include "engine/MsnMessenger.h"
#include "settings/DataPaths.h"
#include "settings/PictureCache.h"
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
    return PictureCache::IsValidName(key) ? key : wxString();
}

wxString ContactPicturePath(const MsnMessenger&, const MsnContact& contact)
{
    const wxString key = PictureKey(contact);
    if (key.empty())
        return wxString();
    // The cache holds only what passed the engine's checks, under the
    // SHA-1 of the bytes.
    return PictureCache(DataPaths::GetPictureCacheFolder()).Find(key);
}

wxString ContactPicturePath(const MsnMessenger& engine, const wxString& address)
{
    const MsnContactList* list = engine.GetContactList();
    const std::shared_ptr<MsnContact> contact = list ? list->FindContact(address) : nullptr;
    return contact ? ContactPicturePath(engine, *contact) : wxString();
}

namespace {

// Where the account keeps the user's picture.
wxString OwnPictureFile(const MsnMessenger& engine)
{
    return engine.GetAccount().empty() ? wxString()
                                       : DataPaths::GetAccountFolder(engine.GetAccount()) + "/picture.png";
}

} // namespace

wxString OwnPicturePath(const MsnMessenger& engine)
{
    const wxString file = OwnPictureFile(engine);
    return !file.empty() && wxFileName::FileExists(file) ? file : wxString();
}

std::vector<uint8_t> ReadOwnPicture(const MsnMessenger& engine)
{
    const wxString path = OwnPicturePath(engine);
    wxFile file;
    if (path.empty() || !file.Open(path))
        return {};
    const wxFileOffset length = file.Length();
    if (length <= 0 || length > static_cast<wxFileOffset>(kMaxOwnPictureBytes))
        return {};
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (file.Read(data.data(), data.size()) != static_cast<ssize_t>(data.size()))
        return {};
    return data;
}

bool SetOwnPicture(MsnMessenger& engine, const std::vector<uint8_t>& png)
{
    const wxString file = OwnPictureFile(engine);
    return !file.empty() && !png.empty() && png.size() <= kMaxOwnPictureBytes
           && ReplacePrivateFile(file, png.data(), png.size());
}

void RemoveOwnPicture(MsnMessenger& engine)
{
    const wxString file = OwnPicturePath(engine);
    if (!file.empty())
        wxRemoveFile(file);
}

TabPictures PicturesOfConversation(const std::vector<wxString>& participants, const wxString& lastSender)
{
    TabPictures shown;
    if (participants.empty())
        return shown;
    shown.own = participants.size() == 1;
    const bool senderIn = std::find(participants.begin(), participants.end(), lastSender) != participants.end();
    shown.partner = !shown.own && senderIn ? lastSender : participants.front();
    return shown;
}

} // namespace picture
