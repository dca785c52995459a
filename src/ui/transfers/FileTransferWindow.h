#pragma once
// The account's file-transfer window: one row per file offered or received
// since it was created, newest at the top. The account page creates it on
// the first offer, adds a row for every offer and passes the transfer
// events on; closing the window only hides it.
//
// Rows act through the conversation's transfer operations only (accept,
// save as, decline, cancel); the engine tells the peer, stops workers and
// keeps or removes files. A row never deletes a file itself. A row shows
// the latest snapshot of its transfer the events brought.
//
// Thread: GUI.
#include "ui/transfers/TransferRowLogic.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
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
class FileTransferPanel : public wxPanel
{
public:
    FileTransferPanel(FileTransferWindow& window, wxWindow* list, std::shared_ptr<const TransferSnapshot> transfer,
                      std::weak_ptr<MsnSession> session);

    void SetState(transferrow::RowState state);
    transferrow::RowState GetState() const { return m_state; }
    bool IsUnfinished() const { return transferrow::IsUnfinished(m_state); }
    const TransferSnapshot& GetTransfer() const { return *m_transfer; }
    std::shared_ptr<MsnSession> GetSession() const { return m_session.lock(); }

    // Transfer events, each with the transfer as it now stands.
    void ShowStarted(std::shared_ptr<const TransferSnapshot> transfer);
    // Shown at once or, when the last repaint was too recent, a moment later.
    void ShowProgress(std::shared_ptr<const TransferSnapshot> transfer, int64_t rate);
    void ShowCompleted(std::shared_ptr<const TransferSnapshot> transfer);
    void ShowFailed(std::shared_ptr<const TransferSnapshot> transfer);
    // Labels and status word again in the current language.
    void RefreshTexts();

    // The actions of the links.
    void Accept();
    void SaveAs();
    void Decline();
    void Cancel();
    void Open();
    void Remove();

    // ---- for tests ----
    wxStaticText* GetNameLabel() const { return m_name; }
    wxStaticText* GetStatusLabel() const { return m_status; }
    wxGauge* GetGauge() const { return m_gauge; }
    enum Link { LinkAccept, LinkSaveAs, LinkDecline, LinkCancel, LinkOpen, LinkRemove, LinkCount };
    wxHyperlinkCtrl* GetLink(Link link) const { return m_links[link]; }

private:
    void ApplyLook();
    void PaintProgress();
    wxString ShownFileName() const;

    FileTransferWindow& m_window;
    std::shared_ptr<const TransferSnapshot> m_transfer;
    std::weak_ptr<MsnSession> m_session;
    transferrow::RowState m_state = transferrow::RowState::Waiting;
    wxStaticText* m_name = nullptr;
    wxGauge* m_gauge = nullptr;
    wxStaticText* m_status = nullptr;
    wxHyperlinkCtrl* m_links[LinkCount] = {};
    transferrow::RepaintThrottle m_throttle;
    wxTimer m_repaintTimer;
    int64_t m_rate = 0;
};

class FileTransferWindow : public wxFrame
{
public:
    // Asks where to save an offered file: the chosen path, or empty when
    // the person cancelled.
    using SavePathChooser =
        std::function<wxString(wxWindow* parent, const wxString& folder, const wxString& fileName)>;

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
    wxString ChooseSavePath(wxWindow* parent, const wxString& fileName) const;
    void SetSavePathChooser(SavePathChooser chooser) { m_chooser = std::move(chooser); }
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
    SavePathChooser m_chooser;
};
