// Feeds arbitrary bytes through the data-file path: unscramble with a key, then inflate.
#include "data/datafile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Any 16-character key exercises the same code; this one is only for fuzzing.
constexpr char16_t kFuzzKey[] = u"FuzzKey-0123456z";
// Small enough that the limit path is reached often, large enough for several blocks.
constexpr qsizetype kFuzzInflateLimit = 4 * 16384;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tamso::unscrambleStream(bytes, kFuzzKey);
    QByteArray inflated;
    const tamso::InflateResult result = tamso::inflateData(bytes, inflated, kFuzzInflateLimit);
    if (inflated.size() > kFuzzInflateLimit || (!result.ok && result.reason.isEmpty()))
        std::abort();
    return 0;
}
