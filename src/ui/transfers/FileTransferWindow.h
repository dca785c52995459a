#pragma once
// The account's file-transfer window: one row per file offered or received
// since it was created, newest at the top. The account page creates it on
// the first offer, adds a row for every offer and passes the transfer
// events on; closing the window only hides it.
//
// Each row is the view of a TransferRowPresenter, which acts through the
// conversation's transfer operations only (accept, save as, decline,
// cancel); the engine tells the peer, stops workers and keeps or removes
// files. A row never deletes a file itself. A row shows the latest snapshot
// of its transfer the events brought.
//
// Thread: GUI.
#include "ui/transfers/TransferRowPresenter.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class FileTransferWindow;
class MsnMessenger;
class MsnSession;
struct TransferSnapshot;
class wxGauge;
class wxHyperlinkCtrl;
class wxScrolledWindow;
class wxStaticText;

// One transfer: name line, gauge, status line and the actions of its state.
class FileTransferPanel : public wxPanel, private TransferRowView
{
public:
    FileTransferPanel(FileTransferWindow& window, wxWindow* list, std::shared_ptr<const TransferSnapshot> transfer,
                      std::weak_ptr<MsnSession> session);

    void SetState(transferrow::RowState state) { m_presenter.SetState(state); }
    transferrow::RowState GetState() const { return m_presenter.GetState(); }
    bool IsUnfinished() const { return m_presenter.IsUnfinished(); }
    const TransferSnapshot& GetTransfer() const { return m_presenter.GetTransfer(); }
    std::shared_ptr<MsnSession> GetSession() const { return m_presenter.GetSession(); }
    // The row's decisions: the transfer events and the links' actions.
    TransferRowPresenter& GetPresenter() { return m_presenter; }

    // Labels and status word again in the current language.
    void RefreshTexts();

    // ---- for tests ----
    wxStaticText* GetNameLabel() const { return m_name; }
    wxStaticText* GetStatusLabel() const { return m_status; }
    wxGauge* GetGauge() const { return m_gauge; }
    enum Link { LinkAccept, LinkSaveAs, LinkDecline, LinkCancel, LinkOpen, LinkRemove, LinkCount };
    wxHyperlinkCtrl* GetLink(Link link) const { return m_links[link]; }

private:
    // TransferRowView
    void ShowLook(const transferrow::RowLook& look, const wxString& nameLine, const wxString& statusLine) override;
    void ShowGauge(int value) override;
    void ShowStatus(const wxString& text) override;
    void ShowLandedPath(const wxString& path) override;
    void RepaintLater(int64_t delayMs) override;
    void StopRepaint() override;
    wxString ChooseSavePath(const wxString& fileName) override;
    void OpenFile(const wxString& path) override;
    void RemoveRow() override;

    FileTransferWindow& m_window;
    TransferRowPresenter m_presenter;
    wxStaticText* m_name = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_status = nullptr;
    wxHyperlinkCtrl* m_links[LinkCount] = {};
    wxTimer m_repaintTimer;
};

class FileTransferWindow : public wxFrame
{
public:
    FileTransferWindow(wxWindow* parent, MsnMessenger& engine);

    // A row for a new offer (sent or received), at the top.
    void AddTransfer(const std::shared_ptr<const TransferSnapshot>& transfer,
                     const std::shared_ptr<MsnSession>& session);
    FileTransferPanel* FindTransferRow(const wxString& key) const;

    // Transfer events, found by the transfer's id; an id without a row is
    // ignored.
    void OnTransferStarted(const std::shared_ptr<const TransferSnapshot>& transfer);
    void UpdateProgress(const std::shared_ptr<const TransferSnapshot>& transfer, int64_t rate);
    void OnTransferCompleted(const std::shared_ptr<const TransferSnapshot>& transfer);
    void OnTransferFailed(const std::shared_ptr<const TransferSnapshot>& transfer);

    // After a language change.
    void RefreshTexts();

    bool HasActiveTransfers(const MsnSession* session) const;
    bool HasActiveTransfersExcept(const MsnSession* session) const;
    bool HasAnyActiveTransfer() const;
    void CancelTransfers(const MsnSession* session);
    void CancelTransfersExcept(const MsnSession* session);
    void CancelAllTransfers();

    // Takes the row out of the window and destroys it.
    void RemoveRow(FileTransferPanel* row);
    // Relays out the list after a row changed its size.
    void RelayoutList();

    // Where received files go (the start of "Save as").
    wxString GetReceivedFilesFolder() const;
    // The account page goes: nothing may reach its engine any more.
    void DetachEngine() { m_engine = nullptr; }

    // Rows from the top.
    size_t GetRowCount() const { return m_order.size(); }
    FileTransferPanel* GetRow(size_t index) const { return m_order[index]; }

private:
    template <class Pick> void CancelWhere(Pick pick);

    MsnMessenger* m_engine;
    wxScrolledWindow* m_list = nullptr;
    std::map<wxString, FileTransferPanel*> m_rows;
    std::vector<FileTransferPanel*> m_order;
};
