// The timer service: one-shot and periodic callbacks on the process clock (window timers build on it).
#pragma once

#include <functional>

#include "base/types.h"

namespace ps::clock {

using TimerCallback = std::function<void()>;

// Calls `callback` on the timer thread `dueMs` from now, then every `periodMs` when it is not zero.
// Returns the timer's id (never 0). A late periodic timer fires once and keeps its rhythm from then.
UINT_PTR startTimer(DWORD dueMs, DWORD periodMs, TimerCallback callback);

// Stops a timer. A callback of it that is running finishes first, unless stopTimer is called from
// that callback. False when the id is unknown (a one-shot timer that has fired is gone).
bool stopTimer(UINT_PTR id);

}  // namespace ps::clock
