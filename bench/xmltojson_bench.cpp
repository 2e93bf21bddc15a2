// xmlToJson on a money-flow stock list of 5,000 items against a bare QXmlStreamReader pass over
// the same text.
#include "data/xmltojson.h"

#include <QString>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// convert counts a run as good only when the result holds exactly this many items.
constexpr int kItems = 5000;

const QString& document() {
    // Built once on first use and shared by all three benchmarks, so building the text is never
    // timed.
    static const QString text = [] {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<root>\n"
                                     "  <updatetime>2012-03-31 15:00:00</updatetime>\n"
                                     "  <updatetime>2012-03-30 15:00:00</updatetime>\n");
        const QString names[] = {QStringLiteral("浦发银行"), QStringLiteral("平安银行"),
                                 QStringLiteral("中国石化"), QStringLiteral("万科Ａ")};
        for (int i = 0; i < kItems; ++i) {
            // v cycles through 97 values: i = 0 gives -48.5, i = 96 gives 47.5, and i = 97 starts
            // over at -48.5.
            const double v = (i % 97) - 48.5;
            xml += QStringLiteral("  <item>\n    <exchange>%1</exchange>\n"
                                  "    <stockcode>%2</stockcode>\n"
                                  "    <stockname>%3</stockname>\n")
                       .arg(i % 2 + 1)
                       .arg(600000 + i, 6, 10, QLatin1Char('0'))
                       .arg(names[i % 4]);
            const char* fields[] = {
                "updownratio", "inflowfunds", "relativeinflow", "inoutvalueratio", "dlnl",
                "zlzpbbh",     "zlzpbzs",     "peratio",        "pbratio",         "eps"};
            // Field f holds v times f + 1, and inflowfunds (f = 1) is scaled by 100000 more: for i
            // = 0 that is -48.5 * 2 * 100000, written as -9700000.00.
            for (int f = 0; f < 10; ++f)
                xml += QStringLiteral("    <%1>%2</%1>\n")
                           .arg(QLatin1String(fields[f]))
                           .arg(v * (f + 1) * (f == 1 ? 100000.0 : 1.0), 0, 'f', 2);
            xml += QStringLiteral("  </item>\n");
        }
        xml += QStringLiteral("</root>\n");
        return xml;
    }();
    return text;
}

bool convert(const QString& xml) {
    const auto json = tamso::xmlToJson(xml);
    // DoNotOptimize keeps the conversion from being dropped, since only the item count is used
    // afterwards.
    benchmark::DoNotOptimize(json);
    return json["item"].size() == kItems;
}

bool readBare(const QString& xml) {
    QXmlStreamReader reader(xml);
    qsizetype tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
    // Every token to the end is counted; false means the reader stopped on an error.
    return !reader.hasError();
}

// Only the calling thread's processor time, in seconds, so work on other threads is not counted.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_XmlToJson(benchmark::State& state) {
    const QString& xml = document();
    for (auto _ : state) {
        if (!convert(xml))
            state.SkipWithError("conversion failed");
    }
    // Bytes are the UTF-16 storage of the text: its length times the size of QChar.
    state.SetBytesProcessed(state.iterations() * xml.size() * qsizetype(sizeof(QChar)));
}

void BM_BareXmlStreamReader(benchmark::State& state) {
    const QString& xml = document();
    for (auto _ : state) {
        if (!readBare(xml))
            state.SkipWithError("reader failed");
    }
    state.SetBytesProcessed(state.iterations() * xml.size() * qsizetype(sizeof(QChar)));
}

// Both in every iteration, compared by processor time, which a busy machine disturbs far less
// than wall time.
void BM_XmlToJsonOverBareReader(benchmark::State& state) {
    const QString& xml = document();
    double converting = 0;
    double reading = 0;
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        const bool converted = convert(xml);
        const double middle = threadCpuSeconds();
        const bool read = readBare(xml);
        // Sums over all iterations, not minimums.
        converting += middle - start;
        reading += threadCpuSeconds() - middle;
        if (!converted || !read)
            state.SkipWithError("conversion failed");
    }
    // kAvgIterations divides the sums by the iteration count, giving milliseconds per iteration;
    // the ratio below uses the raw sums, which gives the same value.
    state.counters["convert_cpu_ms"] =
        benchmark::Counter(1000 * converting, benchmark::Counter::kAvgIterations);
    state.counters["bare_cpu_ms"] =
        benchmark::Counter(1000 * reading, benchmark::Counter::kAvgIterations);
    state.counters["convert_over_bare"] = reading > 0 ? converting / reading : 0;
}

} // namespace

BENCHMARK(BM_XmlToJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareXmlStreamReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlToJsonOverBareReader)->Unit(benchmark::kMillisecond)->Repetitions(5);

BENCHMARK_MAIN();
