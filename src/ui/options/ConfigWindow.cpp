/*
 * Builds the Options property sheet with four pages (Personal, Messages, File Transfer,
 * Connection) and serves as the view of its presenter: control events are forwarded to
 * m_presenter, which pushes values and enabled states back through the Show… methods and reads
 * them through the Get… methods. The OK button is intercepted so the presenter can check the input
 * and refuse it; the dialog ends only when OnConfirm agrees. The file and folder choosers return
 * an empty string when cancelled.
 */
#include "ui/options/ConfigWindow.h"

#include "settings/GlobalSettings.h"

#include "ui/pictures/PictureImages.h"
#include "ui/pictures/PictureLogic.h"
#include "ui/mainwindow/StockLabels.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace {

// Spacing in pixels used around controls and between grid cells.
constexpr int kBorder = 5;

// Each page gets a vertical sizer at once, so NewGroup can add to page->GetSizer().
wxPanel* NewPage(wxBookCtrlBase* book)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

// A group box on the page, stretched across it.
wxStaticBoxSizer* NewGroup(wxPanel* page, const wxString& title)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, page, title);
    page->GetSizer()->Add(group, 0, wxEXPAND | wxALL, kBorder);
    return group;
}

wxStaticText* NewLabel(wxStaticBoxSizer* group, const wxString& text)
{
    // Controls inside a group are made children of its static box, as wxStaticBoxSizer expects.
    auto* label = new wxStaticText(group->GetStaticBox(), wxID_ANY, text);
    group->Add(label, 0, wxALL, kBorder);
    return label;
}

// Style 0 gives a plain single-line field; callers pass wxTE_READONLY or wxTE_PASSWORD.
wxTextCtrl* NewField(wxWindow* parent, long style = 0)
{
    return new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style);
}

} // namespace

// m_presenter is built in the initializer list, before Create and before any control exists, and
// receives this window as its view.
ConfigWindow::ConfigWindow(wxWindow* parent, MsnMessenger* engine)
    : m_presenter(engine, *this)
{
    // Created in two steps so the book control and the standard buttons can be made right after.
    Create(parent, wxID_ANY, _("Options"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "dialog");
    CreateButtons(wxOK | wxCANCEL);
    // Called right after CreateButtons, when the OK and Cancel buttons exist; buttons made later
    // in this constructor are not relabelled by it.
    UseInterfaceLanguageOnStockButtons(*this);
    wxBookCtrlBase* book = GetBookCtrl();

    // Personal
    wxPanel* personal = NewPage(book);
    wxStaticBoxSizer* nameGroup = NewGroup(personal, _("My Display Name"));
    NewLabel(nameGroup, _("Type your name for others to see: "));
    m_displayName = NewField(nameGroup->GetStaticBox());
    nameGroup->Add(m_displayName, 0, wxEXPAND | wxALL, kBorder);
    NewLabel(nameGroup, _("Type your personal message for others to see: "));
    m_personalMessage = NewField(nameGroup->GetStaticBox());
    nameGroup->Add(m_personalMessage, 0, wxEXPAND | wxALL, kBorder);
    wxStaticBoxSizer* pictureGroup = NewGroup(personal, _("My Picture"));
    wxWindow* pictureBox = pictureGroup->GetStaticBox();
    // Starts with the default picture at the large side; ShowOwnPicture replaces it.
    m_picture = new wxStaticBitmap(pictureBox, wxID_ANY, PictureImages::Get().Default(picture::kLargeSide),
                                   wxDefaultPosition, wxSize(picture::kLargeSide, picture::kLargeSide), 0,
                                   "staticBitmap");
    m_choosePicture = new wxButton(pictureBox, wxID_ANY, _(L"C&hoose Picture…"));
    m_removePicture = new wxButton(pictureBox, wxID_ANY, _("&Remove Picture"));
    auto* pictureButtons = new wxBoxSizer(wxVERTICAL);
    pictureButtons->Add(new wxStaticText(pictureBox, wxID_ANY, _("Others see this picture beside your messages.")),
                        0, wxBOTTOM, kBorder);
    pictureButtons->Add(m_choosePicture, 0, wxBOTTOM, kBorder);
    pictureButtons->Add(m_removePicture, 0);
    auto* pictureRow = new wxBoxSizer(wxHORIZONTAL);
    pictureRow->Add(m_picture, 0, wxALL, kBorder);
    pictureRow->Add(pictureButtons, 1, wxALL, kBorder);
    pictureGroup->Add(pictureRow, 0, wxEXPAND);
    m_choosePicture->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.OnChoosePicture(); });
    m_removePicture->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.OnRemovePicture(); });
    // true makes Personal the page shown first.
    book->AddPage(personal, _("Personal"), true);

    // Messages
    wxPanel* messages = NewPage(book);
    wxStaticBoxSizer* format = NewGroup(messages, _("Message Format"));
    m_showTimeStamp = new wxCheckBox(format->GetStaticBox(), wxID_ANY, _("Show &time stamps"));
    format->Add(m_showTimeStamp, 0, wxALL, kBorder);
    m_showNewLine = new wxCheckBox(format->GetStaticBox(), wxID_ANY, _("Show each message on a &new line"));
    format->Add(m_showNewLine, 0, wxALL, kBorder);
    m_showEmoticons = new wxCheckBox(format->GetStaticBox(), wxID_ANY, _("Show &emoticons as pictures"));
    format->Add(m_showEmoticons, 0, wxALL, kBorder);
    m_showPictures = new wxCheckBox(format->GetStaticBox(), wxID_ANY, _("Show contacts' pictures in the contact list"));
    format->Add(m_showPictures, 0, wxALL, kBorder);
    m_shakeOnNudge = new wxCheckBox(format->GetStaticBox(), wxID_ANY, _("Shake the window when a nudge arrives"));
    format->Add(m_shakeOnNudge, 0, wxALL, kBorder);
    wxStaticBoxSizer* history = NewGroup(messages, _("Message History"));
    m_keepHistory = new wxCheckBox(history->GetStaticBox(), wxID_ANY, _("Save message history automatically"));
    history->Add(m_keepHistory, 0, wxALL, kBorder);
    NewLabel(history, _("Save message history in this folder:"));
    auto* historyRow = new wxBoxSizer(wxHORIZONTAL);
    // The folder fields are read-only; they change only through their Change… buttons and
    // ShowFolder.
    m_historyFolder = NewField(history->GetStaticBox(), wxTE_READONLY);
    m_historyButton = new wxButton(history->GetStaticBox(), wxID_ANY, _(L"Change…"));
    historyRow->Add(m_historyFolder, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    historyRow->Add(m_historyButton, 0, wxALL, kBorder);
    history->Add(historyRow, 0, wxEXPAND);
    book->AddPage(messages, _("Messages"));

    // File Transfer
    wxPanel* files = NewPage(book);
    wxStaticBoxSizer* filesGroup = NewGroup(files, _("File Transfer"));
    NewLabel(filesGroup, _("Save received files in this folder:"));
    auto* filesRow = new wxBoxSizer(wxHORIZONTAL);
    m_filesFolder = NewField(filesGroup->GetStaticBox(), wxTE_READONLY);
    m_filesButton = new wxButton(filesGroup->GetStaticBox(), wxID_ANY, _(L"Change…"));
    filesRow->Add(m_filesFolder, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    filesRow->Add(m_filesButton, 0, wxALL, kBorder);
    filesGroup->Add(filesRow, 0, wxEXPAND);
    book->AddPage(files, _("File Transfer"));

    // Connection
    wxPanel* connection = NewPage(book);
    wxStaticBoxSizer* connectionGroup = NewGroup(connection, _("Connection"));
    wxWindow* box = connectionGroup->GetStaticBox();
    // The array index is the connection value: ChosenConnection returns it and
    // ShowConnectionValues selects by it, checking it against options::kGatewayViaProxy.
    const wxString choices[3] = {_("Direct connection"), _("HTTP connection"), _("HTTP proxy")};
    for (int i = 0; i < 3; ++i) {
        // wxRB_GROUP on the first button makes the three one exclusive group.
        m_connection[i] = new wxRadioButton(box, wxID_ANY, choices[i], wxDefaultPosition, wxDefaultSize,
                                            i == 0 ? wxRB_GROUP : 0);
        connectionGroup->Add(m_connection[i], 0, wxALL, kBorder);
        m_connection[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_presenter.OnChoiceChanged(); });
    }
    // Four columns, label, field, label, field, so the four fields fill two rows: Address and
    // Port, then Username and Password; columns 1 and 3 grow in the ratio 3:2.
    auto* grid = new wxFlexGridSizer(4, kBorder, kBorder);
    grid->AddGrowableCol(1, 3);
    grid->AddGrowableCol(3, 2);
    auto addLabelled = [&](const wxString& label, wxTextCtrl* field) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    m_proxyAddress = NewField(box);
    m_proxyPort = NewField(box);
    // Only digits can be typed; the presenter checks the number on OK.
    m_proxyPort->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    // Five digits hold every port up to 65535 but also values such as 99999, so the range is left
    // to the presenter.
    m_proxyPort->SetMaxLength(5);
    m_proxyUsername = NewField(box);
    m_proxyPassword = NewField(box, wxTE_PASSWORD);
    addLabelled(_("Address"), m_proxyAddress);
    addLabelled(_("Port"), m_proxyPort);
    addLabelled(_("Username"), m_proxyUsername);
    addLabelled(_("Password"), m_proxyPassword);
    connectionGroup->Add(grid, 0, wxEXPAND | wxALL, kBorder);
    // Starts empty; ShowProxyPasswordNote fills it and shows or hides it.
    m_proxyNote = new wxStaticText(box, wxID_ANY, wxString());
    connectionGroup->Add(m_proxyNote, 0, wxALL, kBorder);

    wxStaticBoxSizer* serverGroup = NewGroup(connection, _("Server"));
    wxWindow* serverBox = serverGroup->GetStaticBox();
    // Three columns: label, field, then a spacer or the Browse button; only the field column
    // grows.
    auto* serverGrid = new wxFlexGridSizer(3, kBorder, kBorder);
    serverGrid->AddGrowableCol(1, 1);
    m_server = NewField(serverBox);
    m_passport = NewField(serverBox);
    m_caFile = NewField(serverBox);
    // Wide enough for the usual values whole (the Passport address, a
    // certificate file's path), in either language.
    const int fieldWidth = m_passport->GetTextExtent(GlobalSettings::DefaultPassportUrl).GetWidth() + FromDIP(24);
    for (wxTextCtrl* field : {m_server, m_passport, m_caFile})
        field->SetMinSize(wxSize(fieldWidth, -1));
    m_caFileButton = new wxButton(serverBox, wxID_ANY, _(L"&Browse…"));
    serverGrid->Add(new wxStaticText(serverBox, wxID_ANY, _("&Notification server (host or host:port):")), 0,
                    wxALIGN_CENTER_VERTICAL);
    serverGrid->Add(m_server, 1, wxEXPAND);
    serverGrid->AddSpacer(0);
    serverGrid->Add(new wxStaticText(serverBox, wxID_ANY, _("&Passport address:")), 0, wxALIGN_CENTER_VERTICAL);
    serverGrid->Add(m_passport, 1, wxEXPAND);
    serverGrid->AddSpacer(0);
    serverGrid->Add(new wxStaticText(serverBox, wxID_ANY, _("&Certificate authorities file:")), 0,
                    wxALIGN_CENTER_VERTICAL);
    serverGrid->Add(m_caFile, 1, wxEXPAND);
    serverGrid->Add(m_caFileButton, 0);
    serverGroup->Add(serverGrid, 0, wxEXPAND | wxALL, kBorder);
    m_caFileButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.OnChooseCaFile(); });

    // Added to the page's own sizer, so it sits below both connection groups.
    m_note = new wxStaticText(connection, wxID_ANY, options::NextSignInNote());
    connection->GetSizer()->Add(m_note, 0, wxALL, kBorder);
    book->AddPage(connection, _("Connection"));

    m_keepHistory->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_presenter.OnChoiceChanged(); });
    m_historyButton->Bind(wxEVT_BUTTON,
                          [this](wxCommandEvent&) { m_presenter.OnChooseFolder(Folder::History); });
    m_filesButton->Bind(wxEVT_BUTTON,
                        [this](wxCommandEvent&) { m_presenter.OnChooseFolder(Folder::ReceivedFiles); });
    // Bound on the dialog for wxID_OK without Skip, so the press reaches OnOk instead of closing
    // the dialog by default.
    Bind(wxEVT_BUTTON, &ConfigWindow::OnOk, this, wxID_OK);

    // LayoutDialog fits the sheet to its pages before the width is raised.
    LayoutDialog(wxBOTH);
    // Wide enough for the four page tabs side by side (and long folders).
    const wxSize size = GetSize();
    // Only the width changes, to at least 500 DPI-scaled pixels; a wider fitted size is kept.
    SetSize(wxSize(std::max(size.GetWidth(), FromDIP(500)), size.GetHeight()));
    CentreOnParent(wxBOTH);
}

int ConfigWindow::ChosenConnection() const
{
    // Checks from the last button down and returns -1 when no button is set.
    for (int i = 2; i >= 0; --i)
        if (m_connection[i]->GetValue())
            return i;
    return -1;
}

void ConfigWindow::ShowAccountValues(const options::AccountValues& values)
{
    // ChangeValue, unlike SetValue on a text field, sends no text event, so showing values does
    // not look like user edits.
    m_displayName->ChangeValue(values.displayName);
    m_personalMessage->ChangeValue(values.personalMessage);
    m_showNewLine->SetValue(values.showNewLine);
    m_showTimeStamp->SetValue(values.showTimeStamp);
    m_showEmoticons->SetValue(values.showEmoticons);
    m_showPictures->SetValue(values.showContactPictures);
    m_shakeOnNudge->SetValue(values.shakeOnNudge);
    m_keepHistory->SetValue(values.keepHistory);
    m_historyFolder->ChangeValue(values.historyFolder);
    m_filesFolder->ChangeValue(values.fileTransferFolder);
}

void ConfigWindow::ShowConnectionValues(const options::ConnectionValues& values)
{
    // An index outside the range leaves the current button selected.
    if (values.connection >= 0 && values.connection <= options::kGatewayViaProxy)
        m_connection[values.connection]->SetValue(true);
    m_proxyAddress->ChangeValue(values.proxyAddress);
    m_proxyPort->ChangeValue(values.proxyPort);
    m_proxyUsername->ChangeValue(values.proxyUsername);
    m_proxyPassword->ChangeValue(values.proxyPassword);
}

// Only Folder::History picks the history field; any other value writes the received-files field.
void ConfigWindow::ShowFolder(Folder folder, const wxString& path)
{
    (folder == Folder::History ? m_historyFolder : m_filesFolder)->ChangeValue(path);
}

void ConfigWindow::ShowControlStates(const options::ControlStates& states)
{
    // The four proxy fields follow one flag, and the nine account controls below follow another.
    for (wxWindow* field : {m_proxyAddress, m_proxyPort, m_proxyUsername, m_proxyPassword})
        field->Enable(states.proxyFields);
    // The element type is spelled out because the list mixes text fields, check boxes and a
    // button, which a plain braced list cannot deduce to one type.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_displayName, m_showTimeStamp, m_showNewLine,
                                                              m_showEmoticons, m_showPictures, m_shakeOnNudge,
                                                              m_filesFolder, m_filesButton, m_keepHistory})
        control->Enable(states.accountControls);
    m_choosePicture->Enable(states.choosePicture);
    m_removePicture->Enable(states.removePicture);
    // The history folder field and its Change… button follow one flag.
    m_historyFolder->Enable(states.historyFolder);
    m_historyButton->Enable(states.historyFolder);
    m_personalMessage->Enable(states.personalMessage);
}

// Reads the controls back in the same shape ShowAccountValues fills.
options::AccountValues ConfigWindow::GetAccountValues() const
{
    options::AccountValues values;
    values.displayName = m_displayName->GetValue();
    values.personalMessage = m_personalMessage->GetValue();
    values.showNewLine = m_showNewLine->GetValue();
    values.showTimeStamp = m_showTimeStamp->GetValue();
    values.showEmoticons = m_showEmoticons->GetValue();
    values.showContactPictures = m_showPictures->GetValue();
    values.shakeOnNudge = m_shakeOnNudge->GetValue();
    values.keepHistory = m_keepHistory->GetValue();
    values.historyFolder = m_historyFolder->GetValue();
    values.fileTransferFolder = m_filesFolder->GetValue();
    return values;
}

options::ConnectionValues ConfigWindow::GetConnectionValues() const
{
    options::ConnectionValues values;
    // -1 when no connection button is set.
    values.connection = ChosenConnection();
    values.proxyAddress = m_proxyAddress->GetValue();
    values.proxyPort = m_proxyPort->GetValue();
    values.proxyUsername = m_proxyUsername->GetValue();
    values.proxyPassword = m_proxyPassword->GetValue();
    return values;
}

wxString ConfigWindow::ChooseFolder(const wxString& start)
{
    // Opens at `start`; an empty result means the chooser was cancelled.
    wxDirDialog dialog(this, _("Choose a folder"), start, wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize,
                       "wxDirCtrl");
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

// Selects the last page, which is Connection as long as it stays the last one added.
void ConfigWindow::ShowConnectionPage()
{
    // The Connection page may not be the one in front.
    GetBookCtrl()->SetSelection(GetBookCtrl()->GetPageCount() - 1);
}

// The page is brought to front before the warning so the port field is visible when it takes focus
// after the modal box closes.
void ConfigWindow::ShowPortRefused(const wxString& message)
{
    ShowConnectionPage();
    MessageBoxInInterfaceLanguage(message, _("Options"), wxOK | wxICON_WARNING, this);
    m_proxyPort->SetFocus();
}

serverfields::Values ConfigWindow::GetServerValues() const
{
    serverfields::Values values;
    values.server = m_server->GetValue();
    values.passportUrl = m_passport->GetValue();
    values.caFile = m_caFile->GetValue();
    return values;
}

void ConfigWindow::ShowServerValues(const serverfields::Values& values)
{
    m_server->ChangeValue(values.server);
    m_passport->ChangeValue(values.passportUrl);
    m_caFile->ChangeValue(values.caFile);
}

void ConfigWindow::ShowServerRefused(serverfields::Field field, const wxString& message)
{
    ShowConnectionPage();
    MessageBoxInInterfaceLanguage(message, _("Options"), wxOK | wxICON_WARNING, this);
    // PassportUrl and CaFile map to their fields; any other field value focuses the server field.
    wxTextCtrl* target = field == serverfields::Field::PassportUrl ? m_passport
                         : field == serverfields::Field::CaFile    ? m_caFile
                                                                    : m_server;
    target->SetFocus();
    // SelectAll lets the user type straight over the refused value.
    target->SelectAll();
}

wxString ConfigWindow::ChooseCaFile(const wxString& start)
{
    // Splits the current path so the chooser opens in its folder with its file name filled in; an
    // empty start gives an empty folder and name.
    const wxFileName current(start);
    wxFileDialog dialog(this, _("Choose the certificate authorities file"), current.GetPath(), current.GetFullName(),
                        _("Certificates (*.pem;*.crt)|*.pem;*.crt|All files|*"), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void ConfigWindow::ShowProxyPasswordNote(const wxString& note)
{
    // Hidden when empty so it takes no space; its parent is the group's static box, so the
    // grandparent is the Connection page, laid out again because the label's size and visibility
    // changed.
    m_proxyNote->SetLabel(note);
    m_proxyNote->Show(!note.empty());
    if (wxWindow* page = m_proxyNote->GetGrandParent())
        page->Layout();
}

void ConfigWindow::OnOk(wxCommandEvent&)
{
    // When OnConfirm returns false the dialog stays open.
    if (m_presenter.OnConfirm())
        EndDialog(wxID_OK);
}

wxString ConfigWindow::ChoosePictureFile()
{
    wxFileDialog dialog(this, _("Choose Your Picture"), wxString(), wxString(),
                        _("Images") + " (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.PNG;*.JPG;"
                                      "*.JPEG;*.GIF;*.BMP|"
                            + _("All files") + "|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // An empty result means the chooser was cancelled.
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

std::vector<uint8_t> ConfigWindow::MakePicture(const wxString& path)
{
    return picture::MakeOwnPicture(path);
}

void ConfigWindow::ShowOwnPicture(const std::vector<uint8_t>& png)
{
    // Falls back to the default picture when png is empty or does not load as a PNG image.
    wxBitmap shown = PictureImages::Get().Default(picture::kLargeSide);
    if (!png.empty()) {
        wxMemoryInputStream in(png.data(), png.size());
        wxImage image;
        if (image.LoadFile(in, wxBITMAP_TYPE_PNG))
            shown = wxBitmap(image);
    }
    m_picture->SetBitmap(shown);
}

void ConfigWindow::ShowPictureRefused(const wxString& message)
{
    MessageBoxInInterfaceLanguage(message, _("My Picture"), wxOK | wxICON_WARNING | wxCENTRE, this);
}
