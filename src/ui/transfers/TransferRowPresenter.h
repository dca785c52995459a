#pragma once
// The presenter of one row of the file-transfer window: the row's state
// (waiting, accepting, transferring, done, cancelled, failed), what the
// transfer events do to it, what each link does (accept, save as, decline,
// cancel, open, remove) through the conversation's transfer operations, and
// how often the progress is repainted. The row is a TransferRowView and
// only shows and reports. The tables are in TransferRowLogic.h.
//
// Thread: GUI (the engine's owner thread).
#include "ui/transfers/TransferRowLogic.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>

class MsnSession;
struct TransferSnapshot;

// What the presenter asks of the row.
class TransferRowView
{
public:
    virtual ~TransferRowView() = default;

    // The look of a state: the links and gauge shown, the name line and
    // the status line (texts translated).
    virtual void ShowLook(const transferrow::RowLook& look, const wxString& nameLine,
                          const wxString& statusLine) = 0;
    virtual void ShowGauge(int value) = 0;
    virtual void ShowStatus(const wxString& text) = 0;
    // Where the received file landed, on the name.
    virtual void ShowLandedPath(const wxString& path) = 0;
    // Calls the presenter's OnRepaintDue after `delayMs`, unless a call is
    // already due; StopRepaint drops it.
    virtual void RepaintLater(int64_t delayMs) = 0;
    virtual void StopRepaint() = 0;

    // The "Save as" dialog, starting in the received-files folder; empty
    // when cancelled.
    virtual wxString ChooseSavePath(const wxString& fileName) = 0;
    // Opens a file with the desktop's application.
    virtual void OpenFile(const wxString& path) = 0;
    // Takes the row out of the window (the presenter goes with it).
    virtual void RemoveRow() = 0;
};

class TransferRowPresenter
{
public:
    TransferRowPresenter(std::shared_ptr<const TransferSnapshot> transfer, std::weak_ptr<MsnSession> session,
                         TransferRowView& view);

    transferrow::RowState GetState() const { return m_state; }
    bool IsUnfinished() const { return transferrow::IsUnfinished(m_state); }
    const TransferSnapshot& GetTransfer() const { return *m_transfer; }
    std::shared_ptr<MsnSession> GetSession() const { return m_session.lock(); }
    // The gauge's range for the file's size.
    int GaugeRange() const;

    void SetState(transferrow::RowState state);
    // The look again (after a language change).
    void ShowLook();

    // Transfer events, each with the transfer as it now stands.
    void OnStarted(std::shared_ptr<const TransferSnapshot> transfer);
    // Shown at once or, when the last repaint was too recent, a moment later.
    void OnProgress(std::shared_ptr<const TransferSnapshot> transfer, int64_t rate);
    void OnCompleted(std::shared_ptr<const TransferSnapshot> transfer);
    void OnFailed(std::shared_ptr<const TransferSnapshot> transfer);
    void OnRepaintDue();

    // The links.
    void Accept();
    void SaveAs();
    void Decline();
    void Cancel();
    void Open();
    void Remove();

private:
    wxString ShownFileName() const;

    std::shared_ptr<const TransferSnapshot> m_transfer;
    std::weak_ptr<MsnSession> m_session;
    TransferRowView& m_view;
    transferrow::RowState m_state = transferrow::RowState::Waiting;
    transferrow::RepaintThrottle m_throttle;
    int64_t m_rate = 0;
};
