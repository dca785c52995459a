/*
 * Shows each file transfer as a row panel in a scrolling list, in a frame whose close box only
 * hides it. Each FileTransferPanel owns a TransferRowPresenter that decides what the row shows and
 * calls back into the panel (ShowLook, ShowGauge, ChooseSavePath, RemoveRow); the panel's links
 * and repaint timer call the presenter. The window keeps the rows twice: m_rows maps a transfer id
 * to its newest row for the engine's start, progress, completion and failure events. m_order holds
 * every row, newest first, for refreshing, checking and cancelling. RemoveRow updates both and
 * destroys the panel.
 */
#include "ui/transfers/FileTransferWindow.h"

#include "engine/MsnMessenger.h"
#include "engine/MsnSession.h"
#include "engine/TransferSnapshot.h"
#include "util/SystemHelpers.h"

#include <wx/artprov.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

using transferrow::RowState;

namespace {

// The row background, set apart from the list's white.
const wxColour kRowColour(208, 227, 232);

} // namespace

// ---------------------------------------------------------------- row

FileTransferPanel::FileTransferPanel(FileTransferWindow& window, wxWindow* list,
                                     std::shared_ptr<const TransferSnapshot> transfer,
                                     std::weak_ptr<MsnSession> session)
    : wxPanel(list, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"), m_window(window),
      m_presenter(std::move(transfer), std::move(session), *this)
{
    SetBackgroundColour(kRowColour);
    m_name = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    // The range comes from the presenter, so the values ShowGauge receives are on the presenter's
    // scale.
    m_gauge = new wxGauge(this, wxID_ANY, m_presenter.GaugeRange(), wxDefaultPosition,
                          wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    m_status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");

    auto* info = new wxBoxSizer(wxVERTICAL);
    info->Add(m_name, 0, wxALL, 0);
    info->Add(m_gauge, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
    info->Add(m_status, 0, wxALL, 0);

    using Action = void (TransferRowPresenter::*)();
    // Index i means the same link here, in ShowLook's shown flags and in RefreshTexts' labels; a
    // change to one order must be made in all three.
    const Action actions[LinkCount] = {&TransferRowPresenter::Accept, &TransferRowPresenter::SaveAs,
                                       &TransferRowPresenter::Decline, &TransferRowPresenter::Cancel,
                                       &TransferRowPresenter::Open,   &TransferRowPresenter::Remove};
    auto* links = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < LinkCount; ++i) {
        // "-" is only until RefreshTexts, at the end of the constructor, sets the real labels.
        m_links[i] = new wxHyperlinkCtrl(this, wxID_ANY, "-", wxString(), wxDefaultPosition, wxDefaultSize,
                                         wxBORDER_NONE | wxHL_ALIGN_CENTRE, "hyperlink");
        const Action action = actions[i];
        // The member pointer is captured by value, so each link calls its own presenter action.
        m_links[i]->Bind(wxEVT_HYPERLINK, [this, action](wxHyperlinkEvent&) { (m_presenter.*action)(); });
        links->Add(m_links[i], 0, wxALL, 2);
    }

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(info, 1, wxALL, 10);
    row->Add(links, 0, wxALL, 10);
    SetSizer(row);

    // One-shot timer started by RepaintLater; when it fires, the presenter repaints the row.
    m_repaintTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_presenter.OnRepaintDue(); });
    // Sets the labels and asks the presenter for the first look, which lays the row out.
    RefreshTexts();
}

void FileTransferPanel::ShowLook(const transferrow::RowLook& look, const wxString& nameLine,
                                 const wxString& statusLine)
{
    const bool shown[LinkCount] = {look.accept, look.saveAs, look.decline, look.cancel, look.open, look.remove};
    for (int i = 0; i < LinkCount; ++i)
        m_links[i]->Show(shown[i]);
    m_gauge->Show(look.gauge);
    m_name->SetLabel(nameLine);
    m_status->SetLabel(statusLine);
    Layout();
    // Showing or hiding links changes the row's height, so the whole list is laid out again and
    // its scroll area refitted.
    m_window.RelayoutList();
}

void FileTransferPanel::ShowGauge(int value)
{
    m_gauge->SetValue(value);
}

void FileTransferPanel::ShowStatus(const wxString& text)
{
    m_status->SetLabel(text);
}

void FileTransferPanel::ShowLandedPath(const wxString& path)
{
    m_name->SetToolTip(path);
}

void FileTransferPanel::RepaintLater(int64_t delayMs)
{
    // A repaint already due is not pushed back by a later request, so repaints come at most once
    // per running delay.
    if (!m_repaintTimer.IsRunning())
        m_repaintTimer.StartOnce(int(delayMs));
}

void FileTransferPanel::StopRepaint()
{
    m_repaintTimer.Stop();
}

wxString FileTransferPanel::ChooseSavePath(const wxString& fileName)
{
    // Opens in the received-files folder with the offered name; overwriting asks first, and Cancel
    // gives an empty path.
    wxFileDialog dialog(this, _("Save File As"), m_window.GetReceivedFilesFolder(), fileName, "*.*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

void FileTransferPanel::OpenFile(const wxString& path)
{
    OpenWithDefaultApplication(path);
}

void FileTransferPanel::RemoveRow()
{
    // The window detaches and destroys this panel, so no member of it may be used after this call.
    m_window.RemoveRow(this);
}

void FileTransferPanel::RefreshTexts()
{
    const wxString labels[LinkCount] = {transferrow::AcceptLabel(), transferrow::SaveAsLabel(),
                                        transferrow::DeclineLabel(), transferrow::CancelLabel(),
                                        transferrow::OpenLabel(),   transferrow::RemoveLabel()};
    for (int i = 0; i < LinkCount; ++i)
        m_links[i]->SetLabel(labels[i]);
    // Run after the labels change, so the presenter's look lays the row out again with their new
    // widths.
    m_presenter.ShowLook();
}

// ---------------------------------------------------------------- window

FileTransferWindow::FileTransferWindow(wxWindow* parent, MsnMessenger& engine)
    : wxFrame(parent, wxID_ANY, _("File Transfer"), wxDefaultPosition, wxSize(400, 400), wxDEFAULT_FRAME_STYLE,
              "frame"),
      m_engine(&engine)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    m_list = new wxScrolledWindow(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_SIMPLE,
                                  "panel");
    m_list->SetScrollRate(10, 10);
    m_list->SetBackgroundColour(*wxWHITE);
    m_list->SetSizer(new wxBoxSizer(wxVERTICAL));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(sizer);
    SetIcon(wxArtProvider::GetIcon(wxART_GO_DOWN, wxART_FRAME_ICON, wxSize(16, 16)));
    // Escape and Ctrl+W close it as the close box does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // wxMOD_CONTROL is Command on macOS and wxMOD_RAW_CONTROL the Control key; only one of
        // them alone counts.
        const bool control = event.GetModifiers() == wxMOD_CONTROL || event.GetModifiers() == wxMOD_RAW_CONTROL;
        if ((event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) || (control && event.GetKeyCode() == 'W')) {
            Close();
            return;
        }
        // Any other key goes on to the focused control.
        event.Skip();
    });
    // The close box hides the window; the next offer shows it again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed goes ahead and destroys the frame.
        if (event.CanVeto()) {
            event.Veto();
            Hide();
        } else {
            event.Skip();
        }
    });
}

void FileTransferWindow::AddTransfer(const std::shared_ptr<const TransferSnapshot>& transfer,
                                     const std::shared_ptr<MsnSession>& session)
{
    // A null snapshot is ignored.
    if (!transfer)
        return;
    const wxString key = transfer->id;
    // A later offer with the same key takes the key; the earlier row stays.
    auto* row = new FileTransferPanel(*this, m_list, transfer, session);
    // Example: two offers with id "7": events for "7" now reach the second row; the first stays in
    // m_order and the list, reached only by refresh and cancel, until removed.
    m_rows[key] = row;
    // The newest row is first both in m_order and in the sizer.
    m_order.insert(m_order.begin(), row);
    m_list->GetSizer()->Insert(0, row, 0, wxEXPAND | wxBOTTOM, 1);
    RelayoutList();
}

FileTransferPanel* FileTransferWindow::FindTransferRow(const wxString& key) const
{
    const auto found = m_rows.find(key);
    return found == m_rows.end() ? nullptr : found->second;
}

void FileTransferWindow::OnTransferStarted(const std::shared_ptr<const TransferSnapshot>& transfer)
{
    // Events for a null snapshot or an unknown id are dropped.
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->GetPresenter().OnStarted(transfer);
}

void FileTransferWindow::UpdateProgress(const std::shared_ptr<const TransferSnapshot>& transfer, int64_t rate)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->GetPresenter().OnProgress(transfer, rate);
}

void FileTransferWindow::OnTransferCompleted(const std::shared_ptr<const TransferSnapshot>& transfer)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->GetPresenter().OnCompleted(transfer);
}

void FileTransferWindow::OnTransferFailed(const std::shared_ptr<const TransferSnapshot>& transfer)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->GetPresenter().OnFailed(transfer);
}

void FileTransferWindow::RefreshTexts()
{
    SetTitle(_("File Transfer"));
    for (FileTransferPanel* row : m_order)
        row->RefreshTexts();
}

bool FileTransferWindow::HasActiveTransfers(const MsnSession* session) const
{
    // Sessions are compared by pointer; only unfinished rows count.
    return std::any_of(m_order.begin(), m_order.end(), [session](FileTransferPanel* row) {
        return row->IsUnfinished() && row->GetSession().get() == session;
    });
}

bool FileTransferWindow::HasActiveTransfersExcept(const MsnSession* session) const
{
    return std::any_of(m_order.begin(), m_order.end(), [session](FileTransferPanel* row) {
        // Counts unfinished rows whose session pointer differs from the one given.
        return row->IsUnfinished() && row->GetSession().get() != session;
    });
}

bool FileTransferWindow::HasAnyActiveTransfer() const
{
    return std::any_of(m_order.begin(), m_order.end(), [](FileTransferPanel* row) { return row->IsUnfinished(); });
}

template <class Pick> void FileTransferWindow::CancelWhere(Pick pick)
{
    // A copy: cancelling changes nothing in the list, but stays safe if it did.
    const std::vector<FileTransferPanel*> rows = m_order;
    for (FileTransferPanel* row : rows)
        if (row->IsUnfinished() && pick(row->GetSession().get()))
            row->GetPresenter().Cancel();
}

void FileTransferWindow::CancelTransfers(const MsnSession* session)
{
    CancelWhere([session](const MsnSession* of) { return of == session; });
}

void FileTransferWindow::CancelTransfersExcept(const MsnSession* session)
{
    CancelWhere([session](const MsnSession* of) { return of != session; });
}

void FileTransferWindow::CancelAllTransfers()
{
    CancelWhere([](const MsnSession*) { return true; });
}

void FileTransferWindow::RemoveRow(FileTransferPanel* row)
{
    // The map entry goes only when it points at this row, so removing an older row with a reused
    // id leaves the newer row reachable.
    const auto found = m_rows.find(row->GetTransfer().id);
    if (found != m_rows.end() && found->second == row)
        m_rows.erase(found);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), row), m_order.end());
    // Detached first, so the sizer keeps no pointer to the destroyed panel.
    m_list->GetSizer()->Detach(row);
    row->Destroy();
    RelayoutList();
}

void FileTransferWindow::RelayoutList()
{
    m_list->GetSizer()->Layout();
    // FitInside makes the scroll area match the rows' new total size.
    m_list->FitInside();
    m_list->Refresh();
}

wxString FileTransferWindow::GetReceivedFilesFolder() const
{
    // Empty without an engine; the save dialog then starts in its own default folder.
    return m_engine ? m_engine->GetReceivedFilesFolder() : wxString();
}
