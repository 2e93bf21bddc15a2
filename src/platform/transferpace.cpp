#include "platform/transferpace.h"

#include <algorithm>
#include <limits>

namespace tamso {

std::chrono::milliseconds paceDeadline(const TransferPace& pace, qint64 received) {
    using Rep = std::chrono::milliseconds::rep;
    constexpr Rep kLongest = std::numeric_limits<Rep>::max();
    // Capped far above any real link, so the remainder × 1000 below never overflows.
    constexpr qint64 kFastest = qint64(1) << 40;
    const qint64 speed = std::clamp<qint64>(pace.minBytesPerSecond, 1, kFastest);
    const qint64 bytes = std::max<qint64>(received, 0);
    // Whole seconds and the remainder apart, so bytes × 1000 is never formed.
    const qint64 wholeSeconds = bytes / speed;
    const qint64 remainderMs = (bytes % speed) * 1000 / speed;
    if (wholeSeconds > (kLongest - remainderMs - pace.grace.count()) / 1000)
        return std::chrono::milliseconds(kLongest);
    return pace.grace + std::chrono::milliseconds(wholeSeconds * 1000 + remainderMs);
}

bool isBehindPace(const TransferPace& pace, std::chrono::milliseconds elapsed, qint64 received) {
    return pace.isEnabled() && elapsed > paceDeadline(pace, received);
}

} // namespace tamso
