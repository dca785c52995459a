/*
 * Drives one transfer row. It holds the latest snapshot, the row state and the last rate, and
 * turns transfer events and link clicks into state changes that it pushes to the TransferRowView.
 * Events move a row only while it is unfinished (Waiting, Accepting or Transferring); after that
 * they only replace the snapshot. Link actions reach the conversation only while it is alive and
 * not detached, yet cancel and decline change the row's state even when it is not. Progress
 * repaints pass through the RepaintThrottle, and the view's delayed callback comes back as
 * OnRepaintDue.
 */
#include "ui/transfers/TransferRowPresenter.h"

#include "engine/MsnSession.h"
#include "engine/TransferSnapshot.h"

#include <wx/filename.h>

using transferrow::RowState;

namespace {

// The conversation, or null when it is gone.
std::shared_ptr<MsnSession> Live(std::shared_ptr<MsnSession> session)
{
    // An expired weak pointer locks to null, and a detached session is treated the same as one
    // that is gone.
    return session && !session->IsDetached() ? session : nullptr;
}

} // namespace

TransferRowPresenter::TransferRowPresenter(std::shared_ptr<const TransferSnapshot> transfer,
                                           std::weak_ptr<MsnSession> session, TransferRowView& view)
    : m_transfer(std::move(transfer)), m_session(std::move(session)), m_view(view)
{
}

int TransferRowPresenter::GaugeRange() const
{
    return transferrow::GaugeRange(m_transfer->totalSize);
}

wxString TransferRowPresenter::ShownFileName() const
{
    // A received file may have landed under another name than offered.
    if (!m_transfer->IsOutgoing() && m_state == RowState::Done && !m_transfer->path.empty())
        return wxFileName(m_transfer->path).GetFullName();
    return m_transfer->fileName;
}

void TransferRowPresenter::ShowLook()
{
    const transferrow::RowLook look = transferrow::LookFor(m_state, m_transfer->IsOutgoing());
    wxString status = look.status;
    // Before any bytes or rate arrive, the status stays empty rather than showing zero figures.
    if (m_state == RowState::Transferring)
        status = m_rate > 0 || m_transfer->bytesDone > 0
                     ? transferrow::ProgressText(m_transfer->bytesDone, uint64_t(m_rate))
                     : wxString();
    m_view.ShowLook(look, transferrow::NameLine(ShownFileName(), m_transfer->totalSize), status);
}

void TransferRowPresenter::SetState(RowState state)
{
    m_state = state;
    // Leaving Transferring drops any pending delayed repaint.
    if (state != RowState::Transferring)
        m_view.StopRepaint();
    ShowLook();
}

void TransferRowPresenter::OnStarted(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    // A start event for a row that is already finished only refreshes its snapshot.
    if (IsUnfinished())
        SetState(RowState::Transferring);
}

void TransferRowPresenter::OnProgress(std::shared_ptr<const TransferSnapshot> transfer, int64_t rate)
{
    m_transfer = std::move(transfer);
    if (!IsUnfinished())
        return;
    m_rate = rate;
    // The first progress event switches the row to Transferring, which redraws the whole look.
    // Repainted then opens the interval, so progress that arrives within 250 ms is deferred.
    if (m_state != RowState::Transferring) {
        SetState(RowState::Transferring);
        m_throttle.Repainted();
        return;
    }
    if (m_throttle.ShouldRepaintNow())
        OnRepaintDue();
    else
        m_view.RepaintLater(m_throttle.DelayMs() + 1);
}

void TransferRowPresenter::OnRepaintDue()
{
    // A delayed call that arrives after completion, failure or cancellation does nothing.
    if (m_state != RowState::Transferring)
        return;
    m_view.ShowGauge(transferrow::GaugeValue(m_transfer->bytesDone, m_transfer->totalSize));
    m_view.ShowStatus(transferrow::ProgressText(m_transfer->bytesDone, uint64_t(m_rate)));
    m_throttle.Repainted();
}

void TransferRowPresenter::OnCompleted(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    if (!IsUnfinished())
        return;
    // The gauge is filled before the Done look appears, and the Done look keeps the gauge visible.
    m_view.ShowGauge(GaugeRange());
    SetState(RowState::Done);
    m_view.ShowLandedPath(m_transfer->path);
}

void TransferRowPresenter::OnFailed(std::shared_ptr<const TransferSnapshot> transfer)
{
    m_transfer = std::move(transfer);
    // A failure reported by an event shows as Cancelled; Failed is set only when AcceptTransfer
    // returns false.
    if (IsUnfinished())
        SetState(RowState::Cancelled);
}

void TransferRowPresenter::Accept()
{
    const std::shared_ptr<MsnSession> session = Live(GetSession());
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing() || !session)
        return;
    // The result of AcceptTransfer chooses between Accepting and Failed.
    SetState(session->AcceptTransfer(m_transfer->id) ? RowState::Accepting : RowState::Failed);
}

void TransferRowPresenter::SaveAs()
{
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing())
        return;
    const wxString path = m_view.ChooseSavePath(m_transfer->fileName);
    // The session is looked up and the state checked again only after the dialog returns, because
    // events and the conversation can change while the dialog is open.
    const std::shared_ptr<MsnSession> session = Live(GetSession());
    // Cancelled by the person (or the conversation went meanwhile): the
    // offer keeps waiting.
    if (path.empty() || !session || m_state != RowState::Waiting)
        return;
    SetState(session->AcceptTransfer(m_transfer->id, path) ? RowState::Accepting : RowState::Failed);
}

void TransferRowPresenter::Decline()
{
    if (m_state != RowState::Waiting || m_transfer->IsOutgoing())
        return;
    if (const std::shared_ptr<MsnSession> session = Live(GetSession()))
        session->DeclineTransfer(m_transfer->id);
    // The row shows Cancelled even when the conversation is gone and nobody was told.
    SetState(RowState::Cancelled);
}

void TransferRowPresenter::Cancel()
{
    if (!IsUnfinished())
        return;
    if (const std::shared_ptr<MsnSession> session = Live(GetSession()))
        session->CancelTransfer(m_transfer->id);
    // As with Decline, the row shows Cancelled even without a live conversation.
    SetState(RowState::Cancelled);
}

void TransferRowPresenter::Open()
{
    if (m_state == RowState::Done && !m_transfer->IsOutgoing())
        m_view.OpenFile(m_transfer->path);
}

void TransferRowPresenter::Remove()
{
    // RemoveRow destroys the row together with this presenter, so nothing may run after it.
    if (!IsUnfinished())
        m_view.RemoveRow();
}
