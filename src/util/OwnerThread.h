#pragma once
// Handing work from a network or worker thread to the thread that owns the
// model.
//
// `owner` is a wxEvtHandler that lives on the owner thread (the engine, a
// conversation, a transfer table). The call is queued on it with CallAfter
// and runs there in queueing order. When it runs, `isCurrent()` is asked
// first, also on the owner thread: the source that produced the call (a
// connection, a worker) may have been replaced or dropped meanwhile, and
// then the call is discarded.
//
// Lifetime: destroying `owner` discards the calls still queued on it, so
// whatever the two callables capture must stay valid as long as `owner`
// does. Sources therefore are stopped and joined by their owner before it
// goes.
#include <utility>

#include <wx/event.h>

template <typename IsCurrent, typename Call>
void CallOnOwnerThread(wxEvtHandler& owner, IsCurrent isCurrent, Call call)
{
    owner.CallAfter([isCurrent = std::move(isCurrent), call = std::move(call)]() mutable {
        if (isCurrent())
            call();
    });
}
