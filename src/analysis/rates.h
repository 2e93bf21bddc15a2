#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tamso {

// Rounds half to even (the default rounding mode) and clamps to 32 bits; NaN gives 0. Named apart
// from valueformat.h's roundHalfEven (which returns a double): the two would share one symbol.
inline int roundHalfEvenToInt(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<int>(rounded);
}

// A ratio as a rate in hundredths of a percent: x × 10000, rounded half to even.
inline int rateOf(double x) {
    return roundHalfEvenToInt(x * 10000.0);
}

// A total rate earned over days as a yearly rate, both in hundredths of a percent: the total
// itself under a year; nothing left (a total of −10000 or less) gives −10000.
inline int yearRateOf(int totalRate, int days) {
    if (days < 365)
        return totalRate;
    const double growth = 1 + totalRate / 10000.0;
    return rateOf(std::pow(std::max(growth, 0.0), 365.25 / days) - 1);
}

} // namespace tamso
