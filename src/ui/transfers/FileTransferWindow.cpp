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

const wxColour kRowColour(208, 227, 232);

wxString ShowSaveDialog(wxWindow* parent, const wxString& folder, const wxString& fileName)
{
    wxFileDialog dialog(parent, _("Save file as..."), folder, fileName, "*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

// The conversation, or null when it is gone.
std::shared_ptr<MsnSession> Live(std::shared_ptr<MsnSession> session)
{
    return session && !session->IsDetached() ? session : nullptr;
}

} // namespace

// ---------------------------------------------------------------- row

FileTransferPanel::FileTransferPanel(FileTransferWindow& window, wxWindow* list,
                                     std::shared_ptr<const TransferSnapshot> transfer,
                                     std::weak_ptr<MsnSession> session)
    : wxPanel(list, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "panel"), m_window(window),
      m_transfer(std::move(transfer)), m_session(std::move(session))
{
    SetBackgroundColour(kRowColour);
    m_name = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    m_gauge = new wxGauge(this, wxID_ANY, transferrow::GaugeRange(m_transfer->totalSize), wxDefaultPosition,
                          wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator, "gauge");
    m_status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");

    auto* info = new wxBoxSizer(wxVERTICAL);
    info->Add(m_name, 0, wxALL, 0);
    info->Add(m_gauge, 0, wxEXPAND | wxTOP | wxBOTTOM, 2);
    info->Add(m_status, 0, wxALL, 0);

    using Action = void (FileTransferPanel::*)();
    const Action actions[LinkCount] = {&FileTransferPanel::Accept, &FileTransferPanel::SaveAs,
                                       &FileTransferPanel::Decline, &FileTransferPanel::Cancel,
                                       &FileTransferPanel::Open,   &FileTransferPanel::Remove};
    auto* links = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < LinkCount; ++i) {
        m_links[i] = new wxHyperlinkCtrl(this, wxID_ANY, "-", wxString(), wxDefaultPosition, wxDefaultSize,
                                         wxBORDER_NONE | wxHL_ALIGN_CENTRE, "hyperlink");
        const Action action = actions[i];
        m_links[i]->Bind(wxEVT_HYPERLINK, [this, action](wxHyperlinkEvent&) { (this->*action)(); });
        links->Add(m_links[i], 0, wxALL, 2);
    }

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(info, 1, wxALL, 10);
    row->Add(links, 0, wxALL, 10);
    SetSizer(row);

    m_repaintTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PaintProgress(); });
    RefreshTexts();
}

wxString FileTransferPanel::ShownFileName() const
{
    // A received file may have landed under another name than offered.
    if (!m_transfer->IsOutgoing() && m_state == RowState::Done && !m_transfer->path.empty())
        return wxFileName(m_transfer->path).GetFullName();
    return m_transfer->fileName;
}

void FileTransferPanel::ApplyLook()
{
    const transferrow::RowLook look = transferrow::LookFor(m_state, m_transfer->IsOutgoing());
    const bool shown[LinkCount] = {look.accept, look.saveAs, look.decline, look.cancel, look.open, look.remove};
    for (int i = 0; i < LinkCount; ++i)
        m_links[i]->Show(shown[i]);
    m_gauge->Show(look.gauge);
    m_name->SetLabel(transferrow::NameLine(ShownFileName(), m_transfer->totalSize));
    if (m_state == RowState::Transferring)
        m_status->SetLabel(m_rate > 0 || m_transfer->bytesDone > 0
                               ? transferrow::ProgressText(m_transfer->bytesDone, uint64_t(m_rate))
                               : wxString());
    else
        m_status->SetLabel(look.status);
    Layout();
    m_window.RelayoutList();
}

void FileTransferPanel::SetState(RowState state)
{
    m_state = state;
    if (state != RowState::Transferring)
        m_repaintTimer.Stop();
    ApplyLook();
}

void FileTransferPanel::RefreshTexts()
{
    const wxString labels[LinkCount] = {transferrow::AcceptLabel(), transferrow::SaveAsLabel(),
                                        transferrow::DeclineLabel(), transferrow::CancelLabel(),
                                        transferrow::OpenLabel(),   transferrow::RemoveLabel()};
    for (int i = 0; i < LinkCount; ++i)
        m_links[i]->SetLabel(labels[i]);
    ApplyLook();
}

void FileTransferPanel::ShowStarted(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    if (IsUnfinished())
        SetState(RowState::Transferring);
}

void FileTransferPanel::ShowProgress(std::shared_ptr<const TransferSnapshot> transfer, int64_t rate)
{
    m_transfer = std::move(transfer);
    if (!IsUnfinished())
        return;
    m_rate = rate;
    if (m_state != RowState::Transferring) {
        SetState(RowState::Transferring);
        m_throttle.Repainted();
        return;
    }
    if (m_throttle.ShouldRepaintNow())
        PaintProgress();
    else if (!m_repaintTimer.IsRunning())
        m_repaintTimer.StartOnce(int(m_throttle.DelayMs()) + 1);
}

void FileTransferPanel::PaintProgress()
{
    if (m_state != RowState::Transferring)
        return;
    m_gauge->SetValue(transferrow::GaugeValue(m_transfer->bytesDone, m_transfer->totalSize));
    m_status->SetLabel(transferrow::ProgressText(m_transfer->bytesDone, uint64_t(m_rate)));
    m_throttle.Repainted();
}

void FileTransferPanel::ShowCompleted(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    if (!IsUnfinished())
        return;
    m_gauge->SetValue(m_gauge->GetRange());
    SetState(RowState::Done);
    m_name->SetToolTip(m_transfer->path);
}

void FileTransferPanel::ShowFailed(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    if (IsUnfinished())
        SetState(RowState::Cancelled);
}

void FileTransferPanel::Accept()
{
    const std::shared_ptr<MsnSession> session = Live(GetSession());
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing() || !session)
        return;
    SetState(session->AcceptTransfer(m_transfer->id) ? RowState::Accepting : RowState::Failed);
}

void FileTransferPanel::SaveAs()
{
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing())
        return;
    const wxString path = m_window.ChooseSavePath(this, m_transfer->fileName);
    const std::shared_ptr<MsnSession> session = Live(GetSession());
    // Cancelled by the person (or the conversation went meanwhile): the
    // offer keeps waiting.
    if (path.empty() || !session || m_state != RowState::Waiting)
        return;
    SetState(session->AcceptTransfer(m_transfer->id, path) ? RowState::Accepting : RowState::Failed);
}

void FileTransferPanel::Decline()
{
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing())
        return;
    if (const std::shared_ptr<MsnSession> session = Live(GetSession()))
        session->DeclineTransfer(m_transfer->id);
    SetState(RowState::Cancelled);
}

void FileTransferPanel::Cancel()
{
    if (!IsUnfinished())
        return;
    if (const std::shared_ptr<MsnSession> session = Live(GetSession()))
        session->CancelTransfer(m_transfer->id);
    SetState(RowState::Cancelled);
}

void FileTransferPanel::Open()
{
    if (m_state == RowState::Done && !m_transfer->IsOutgoing())
        OpenWithDefaultApplication(m_transfer->path);
}

void FileTransferPanel::Remove()
{
    if (!IsUnfinished())
        m_window.RemoveRow(this);
}

// ---------------------------------------------------------------- window

FileTransferWindow::FileTransferWindow(wxWindow* parent, MsnMessenger& engine)
    : wxFrame(parent, wxID_ANY, _("File Transfer"), wxDefaultPosition, wxSize(400, 400), wxDEFAULT_FRAME_STYLE,
              "frame"),
      m_engine(&engine), m_chooser(ShowSaveDialog)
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
    // The close box hides the window; the next offer shows it again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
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
    if (!transfer)
        return;
    const wxString key = transfer->id;
    // A later offer with the same key takes the key; the earlier row stays.
    auto* row = new FileTransferPanel(*this, m_list, transfer, session);
    m_rows[key] = row;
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
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->ShowStarted(transfer);
}

void FileTransferWindow::UpdateProgress(const std::shared_ptr<const TransferSnapshot>& transfer, int64_t rate)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->ShowProgress(transfer, rate);
}

void FileTransferWindow::OnTransferCompleted(const std::shared_ptr<const TransferSnapshot>& transfer)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->ShowCompleted(transfer);
}

void FileTransferWindow::OnTransferFailed(const std::shared_ptr<const TransferSnapshot>& transfer)
{
    if (FileTransferPanel* row = transfer ? FindTransferRow(transfer->id) : nullptr)
        row->ShowFailed(transfer);
}

void FileTransferWindow::RefreshTexts()
{
    SetTitle(_("File Transfer"));
    for (FileTransferPanel* row : m_order)
        row->RefreshTexts();
}

bool FileTransferWindow::HasActiveTransfers(const MsnSession* session) const
{
    return std::any_of(m_order.begin(), m_order.end(), [session](FileTransferPanel* row) {
        return row->IsUnfinished() && row->GetSession().get() == session;
    });
}

bool FileTransferWindow::HasActiveTransfersExcept(const MsnSession* session) const
{
    return std::any_of(m_order.begin(), m_order.end(), [session](FileTransferPanel* row) {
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
            row->Cancel();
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
    const auto found = m_rows.find(row->GetTransfer().id);
    if (found != m_rows.end() && found->second == row)
        m_rows.erase(found);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), row), m_order.end());
    m_list->GetSizer()->Detach(row);
    row->Destroy();
    RelayoutList();
}

void FileTransferWindow::RelayoutList()
{
    m_list->GetSizer()->Layout();
    m_list->FitInside();
    m_list->Refresh();
}

wxString FileTransferWindow::GetReceivedFilesFolder() const
{
    return m_engine ? m_engine->GetReceivedFilesFolder() : wxString();
}

wxString FileTransferWindow::ChooseSavePath(wxWindow* parent, const wxString& fileName) const
{
    return m_chooser(parent, GetReceivedFilesFolder(), fileName);
}
