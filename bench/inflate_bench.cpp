// inflateStream against zlib's own one-shot uncompress of the same stream.
#include "data/datafile.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// Twenty mebibytes, 20 × 1024 × 1024 = 20,971,520 bytes. Both benchmarks treat an output of any
// other size as a failure, and both report their throughput against this size.
constexpr qsizetype kPayloadSize = 20 * 1024 * 1024;

// Table-like text, compressible about as well as the data files.
const QByteArray& payload() {
    // The text is built once, on the first call. Rows are appended until the text reaches the
    // target length, then it is cut to exactly that length, so the last row may end partway
    // through.
    static const QByteArray bytes = [] {
        QByteArray text;
        text.reserve(kPayloadSize + 128);
        quint32 seed = 7;
        for (int row = 0; text.size() < kPayloadSize; ++row) {
            // This is a linear congruential step on unsigned 32-bit arithmetic, so it wraps
            // around. From the fixed seed 7, every run builds the same payload.
            seed = seed * 1103515245u + 12345u;
            text += QByteArray::number(row) + ',' + QByteArray::number(seed % 3000) + ',' +
                    QByteArray::number((seed >> 8) % 100000) + ",private fund " +
                    QByteArray::number(seed % 997) + '\n';
        }
        text.resize(kPayloadSize);
        return text;
    }();
    return bytes;
}

const QByteArray& compressed() {
    // The payload is compressed once. Every iteration of both benchmarks then decompresses these
    // same bytes.
    static const QByteArray bytes = tamso::packDataFile(payload(), QString(), true);
    return bytes;
}

void BM_InflateStream(benchmark::State& state) {
    const QByteArray& source = compressed();
    for (auto _ : state) {
        QByteArray destination;
        // Here the destination starts empty, so inflateStream has to grow it while it
        // decompresses.
        const bool ok = tamso::inflateStream(source, destination);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(destination.data());
        if (!ok || destination.size() != kPayloadSize)
            state.SkipWithError("inflation failed");
    }
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
}

void BM_ZlibUncompress(benchmark::State& state) {
    const QByteArray& source = compressed();
    for (auto _ : state) {
        // zlib is told the size in advance, which inflateStream never is.
        QByteArray destination(kPayloadSize, Qt::Uninitialized);
        // On input this is the buffer's capacity. On output it is the number of bytes written,
        // which must equal the payload size.
        uLongf length = static_cast<uLongf>(destination.size());
        const int status = uncompress(reinterpret_cast<Bytef*>(destination.data()), &length,
                                      reinterpret_cast<const Bytef*>(source.constData()),
                                      static_cast<uLong>(source.size()));
        benchmark::DoNotOptimize(destination.data());
        if (status != Z_OK || length != static_cast<uLongf>(kPayloadSize))
            state.SkipWithError("uncompress failed");
    }
    state.SetBytesProcessed(state.iterations() * kPayloadSize);
}

} // namespace

BENCHMARK(BM_InflateStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
