#pragma once

#include <QChar>
#include <QtGlobal>

#include <cmath>
#include <cstddef>

namespace tamso {

// splitmix64: small, fast, and the same sequence on every platform (the standard library's
// distributions are not).
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed)
        : m_state(seed) {}

    quint64 next() {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < n
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // lo <= result <= hi
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // 0 <= result < 1
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    // Log-uniform between lo and hi.
    double logBetween(double lo, double hi) { return lo * std::pow(hi / lo, unit()); }

private:
    quint64 m_state;
};

// One character of chars, a string literal of N - 1 characters.
template <std::size_t N> QChar PickChar(DemoRandom& random, const char16_t (&chars)[N]) {
    return QChar(chars[random.below(static_cast<int>(N) - 1)]); // N - 1: no terminator
}

} // namespace tamso
