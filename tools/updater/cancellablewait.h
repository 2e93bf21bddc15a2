#pragma once

#include <atomic>
#include <chrono>

namespace tamso {

// How often a wait looks at its cancel flag, in milliseconds.
inline constexpr int kCancelPollMs = 25;

// Waits for duration while the thread's event loop keeps running. Returns false at once when
// cancel becomes set (it is looked at every few tens of milliseconds), true after the wait.
bool waitCancellable(std::chrono::milliseconds duration, const std::atomic_bool& cancel);

} // namespace tamso
