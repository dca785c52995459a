/*
 * Turns a row state into the links, gauge and status word to show, formats the name and progress
 * lines in whole kilobytes, and scales byte counts onto the gauge's int range. Every function here
 * is stateless except RepaintThrottle, which remembers when the last repaint happened, read
 * through a clock that tests can inject. The presenter calls LookFor on each state change and asks
 * the throttle on each progress event.
 */
#include "ui/transfers/TransferRowLogic.h"

#include "util/TextHelpers.h"

#include <wx/intl.h>

#include <chrono>

namespace transferrow {

RowLook LookFor(RowState state, bool sending)
{
    RowLook look;
    switch (state) {
    case RowState::Waiting:
        // An incoming offer that is waiting offers accept, save as and decline; an outgoing one
        // offers only cancel.
        look.accept = look.saveAs = look.decline = !sending;
        look.cancel = sending;
        look.gauge = true;
        look.status = _("Waiting");
        break;
    case RowState::Accepting:
        look.cancel = look.gauge = true;
        look.status = _("Accepting");
        break;
    // The status stays empty here; the presenter puts the progress text in its place.
    case RowState::Transferring:
        look.cancel = look.gauge = true;
        break;
    case RowState::Done:
        // The full gauge stays so a finished row reads at a glance.
        look.open = !sending;
        look.remove = look.gauge = true;
        look.status = _("Done");
        break;
    case RowState::Cancelled:
        look.remove = true;
        look.status = _("Cancelled");
        break;
    case RowState::Failed:
        look.remove = true;
        look.status = _("Failed");
        break;
    }
    return look;
}

bool IsUnfinished(RowState state)
{
    return state == RowState::Waiting || state == RowState::Accepting || state == RowState::Transferring;
}

wxString AcceptLabel() { return _("Accept"); }
wxString SaveAsLabel() { return _(L"Save As…"); }
wxString DeclineLabel() { return _("Decline"); }
wxString CancelLabel() { return _("Cancel"); }
wxString OpenLabel() { return _("Open"); }
wxString RemoveLabel() { return _("Remove"); }

namespace {

wxString Kilobytes(uint64_t bytes)
{
    // Sizes above INT64_MAX are clamped, so the signed conversion never turns negative.
    const int64_t clamped = bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes);
    return wxString::Format("%lld", static_cast<long long>(ToKilobytes(clamped)));
}

} // namespace

wxString NameLine(const wxString& fileName, uint64_t totalSize)
{
    return fileName + " (" + Kilobytes(totalSize) + " KB)";
}

wxString ProgressText(uint64_t bytesDone, uint64_t ratePerSecond)
{
    return wxString::Format(_("Transferred: %s KB  Speed: %s KB/s"), Kilobytes(bytesDone), Kilobytes(ratePerSecond));
}

int GaugeRange(uint64_t totalSize)
{
    if (totalSize == 0)
        return 1;
    // Example: a 3,000,000,000-byte file is above the exact limit, so its range is 1000.
    return totalSize <= kGaugeExactLimit ? int(totalSize) : 1000;
}

int GaugeValue(uint64_t bytesDone, uint64_t totalSize)
{
    if (totalSize == 0)
        return bytesDone > 0 ? 1 : 0;
    if (bytesDone >= totalSize)
        return GaugeRange(totalSize);
    if (totalSize <= kGaugeExactLimit)
        return int(bytesDone);
    // Thousandths without overflow: bytesDone < totalSize < 2^64.
    return int(bytesDone / (totalSize / 1000 + 1));
}

RepaintThrottle::RepaintThrottle(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

bool RepaintThrottle::ShouldRepaintNow()
{
    // The first call always repaints. After that it repaints once 250 ms have passed: a last
    // repaint at 1000 and a clock at 1100 give false, and DelayMs then gives 150.
    return !m_painted || m_clock() - m_last >= kIntervalMs;
}

int64_t RepaintThrottle::DelayMs() const
{
    // The delay is clamped at zero once the interval is already over.
    const int64_t left = kIntervalMs - (m_clock() - m_last);
    return left > 0 ? left : 0;
}

void RepaintThrottle::Repainted()
{
    m_painted = true;
    m_last = m_clock();
}

} // namespace transferrow
