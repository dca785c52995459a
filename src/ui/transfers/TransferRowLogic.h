#pragma once
// The decisions of a file-transfer row, apart from the row so tests can
// check them without a window: which actions a state offers and what it
// says, the name line, the progress text, the gauge scale for files of any
// size, and how often a row repaints while data moves.
#include <cstdint>
#include <functional>

#include <wx/string.h>

namespace transferrow {

enum class RowState
{
    Waiting = 0,
    Accepting = 1,
    Transferring = 2,
    Done = 3,
    Cancelled = 4,
    Failed = 5,
};

// What a row shows in a state: its links, the gauge and the status word.
struct RowLook
{
    bool accept = false;
    bool saveAs = false;
    bool decline = false;
    bool cancel = false;
    bool open = false;
    bool remove = false;
    bool gauge = false;
    // Translated; empty while transferring (the progress text follows).
    wxString status;
};

RowLook LookFor(RowState state, bool sending);
// Waiting, Accepting and Transferring: the transfer can still be cancelled.
bool IsUnfinished(RowState state);

// The translated link labels, in the order the row shows them: Accept,
// Save as, Decline, Cancel, Open, Remove.
wxString AcceptLabel();
wxString SaveAsLabel();
wxString DeclineLabel();
wxString CancelLabel();
wxString OpenLabel();
wxString RemoveLabel();

// "name (N KB)", N the size in whole kilobytes (at least 1).
wxString NameLine(const wxString& fileName, uint64_t totalSize);
// "Transferred: N KB  Speed: M KB/s" from the transfer layer's byte count
// and rate.
wxString ProgressText(uint64_t bytesDone, uint64_t ratePerSecond);

// The gauge holds an int: sizes up to kGaugeExactLimit bytes are shown in
// bytes, larger ones in thousandths of the size. An empty file has a range
// of 1 (so "done" can fill it).
constexpr uint64_t kGaugeExactLimit = 0x7fffffff;
int GaugeRange(uint64_t totalSize);
int GaugeValue(uint64_t bytesDone, uint64_t totalSize);

// Progress arrives as events; the row repaints at most once per interval
// and shows the latest figures when the interval has passed.
class RepaintThrottle
{
public:
    static constexpr int64_t kIntervalMs = 250;
    using Clock = std::function<int64_t()>; // milliseconds, monotonic

    explicit RepaintThrottle(Clock clock = Clock());
    // Whether to repaint now. When not, DelayMs tells how long to wait
    // before the pending repaint.
    bool ShouldRepaintNow();
    int64_t DelayMs() const;
    // The pending repaint was done.
    void Repainted();

private:
    Clock m_clock;
    int64_t m_last = 0;
    bool m_painted = false;
};

} // namespace transferrow
