/*
 * Turns byte counts into short strings in units of 1024, and turns a rate into bytes per second
 * before formatting it the same way, with "/s" added; negative counts fall into the plain "B"
 * branch.
 */
#include "updater/byteformat.h"

#include <array>

namespace tamso {

QString formatBytes(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static constexpr std::array<const char*, 3> units{"KB", "MB", "GB"};
    double value = double(bytes) / 1024.0;
    size_t unit = 0;
    // Divides until the value is below 1024 or the unit is GB. For example, 1610612736 bytes gives
    // 1572864 KB, then 1536 MB, then 1.5 GB, printed as "1.50 GB"; anything larger stays in GB.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    // Fewer decimals as the value grows: 1.5 gives "1.50", 12.34 gives "12.3", 512.7 gives "513".
    const int decimals = value < 10.0 ? 2 : value < 100.0 ? 1 : 0;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', decimals).arg(QLatin1String(units[unit]));
}

QString formatRate(qint64 bytes, qint64 milliseconds) {
    if (milliseconds <= 0)
        return QStringLiteral("-");
    // 5000 bytes over 2000 ms scales to 2500 bytes per second, which prints as "2.44 KB/s".
    return formatBytes(qint64(double(bytes) * 1000.0 / double(milliseconds))) +
           QStringLiteral("/s");
}

} // namespace tamso
