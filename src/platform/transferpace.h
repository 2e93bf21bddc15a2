#pragma once

#include <QtGlobal>

#include <chrono>

namespace tamso {

// A minimum average speed for a whole transfer: after the grace period from its start, a
// transfer that has received fewer than minBytesPerSecond × (elapsed − grace) bytes and is not
// finished is too slow. A body of n bytes therefore has the overall deadline
// grace + n / minBytesPerSecond, and a server that trickles bytes cannot hold a transfer for
// long, however steadily it trickles.
struct TransferPace {
    // 0: no minimum.
    qint64 minBytesPerSecond = 0;
    std::chrono::milliseconds grace{30000};

    bool isEnabled() const { return minBytesPerSecond > 0; }
};

// How long after its start a transfer that has received `received` bytes may still run: grace +
// received / minBytesPerSecond (whole milliseconds, rounded down), saturating instead of
// overflowing. Meaningful only for an enabled pace.
std::chrono::milliseconds paceDeadline(const TransferPace& pace, qint64 received);

// True when a transfer that has run for elapsed and received `received` bytes is behind pace.
bool isBehindPace(const TransferPace& pace, std::chrono::milliseconds elapsed, qint64 received);

} // namespace tamso
