// The analysis engine on a full-market raw set (about 5,300 stocks, 20 years of daily prices:
// some 28 million price rows and 4 million holder rows), against a bare parse of the same CSV
// files (every field of every record read, nothing kept), the floor for any engine that reads
// them. One iteration runs both and reports their wall and processor times and page faults, the
// analysis's by phase too, and the ratio; the goal is analysis ≤ 2 × bare parse. Peak memory: run
// the program under /usr/bin/time -v.
//
// The raw set is $TAMSO_ANALYSIS_RAW when set, else written once by tamso-pack demo --raw
// (which takes a while and about 1.3 GB of disk).
#include "benchclock.h"

#include "analysis/analysisengine.h"
#include "analysis/analysiswriter.h"
#include "analysis/read/csvstream.h"
#include "analysis/read/inputreport.h"
#include "analysis/read/rawmarketreader.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace tamso;

using bench::processCpuSeconds;
using bench::processMinorFaults;
using bench::wallSeconds;

QString rawFolder() {
    static QTemporaryDir scratch;
    static const QString folder = [] {
        const QByteArray given = qgetenv("TAMSO_ANALYSIS_RAW");
        if (!given.isEmpty())
            return QString::fromLocal8Bit(given);
        const QString raw = QDir(scratch.path()).filePath(QStringLiteral("raw"));
        std::fprintf(stderr, "writing a full-market raw set into %s ...\n", qPrintable(raw));
        QProcess process;
        process.start(QStringLiteral(TAMSO_PACK_PATH),
                      {QStringLiteral("demo"),
                       QDir(scratch.path()).filePath(QStringLiteral("data")),
                       QStringLiteral("--raw"), raw, QStringLiteral("--stocks"),
                       QStringLiteral("5300"), QStringLiteral("--years"), QStringLiteral("20"),
                       QStringLiteral("--funds"), QStringLiteral("3000")});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            std::fprintf(stderr, "tamso-pack demo failed\n");
            std::exit(1);
        }
        return raw;
    }();
    return folder;
}

// Reads every field of every record of the five raw files; returns the bytes seen.
qint64 bareParse(const QString& folder) {
    qint64 bytes = 0;
    for (int file = 0; file < kRawFileCount; ++file) {
        const QString name = QLatin1String(rawFileName(static_cast<RawFile>(file)));
        CsvStream csv(QDir(folder).filePath(name), name);
        while (csv.next()) {
            for (int i = 0; i < csv.fieldCount(); ++i)
                bytes += static_cast<qint64>(csv.field(i).size());
        }
    }
    return bytes;
}

// Wall and processor seconds of one phase.
struct PhaseTime {
    double wall = 0;
    double cpu = 0;
    double faults = 0;
};

struct Phases {
    PhaseTime read;
    PhaseTime compute;
    PhaseTime write;
};

class PhaseClock {
public:
    PhaseTime lap() {
        const double wall = wallSeconds();
        const double cpu = processCpuSeconds();
        const double faults = processMinorFaults();
        const PhaseTime time{wall - m_wall, cpu - m_cpu, faults - m_faults};
        m_wall = wall;
        m_cpu = cpu;
        m_faults = faults;
        return time;
    }

private:
    double m_wall = wallSeconds();
    double m_cpu = processCpuSeconds();
    double m_faults = processMinorFaults();
};

// The whole analysis, as tamso-pack analyze runs it, timed by phase.
Phases analyse(const QString& folder, InputReport& report) {
    Phases phases;
    PhaseClock clock;
    RawMarket market = readRawMarket(folder, report);
    phases.read = clock.lap();
    const AnalysisResult result = analyzeMarket(std::move(market), report);
    phases.compute = clock.lap();
    QTemporaryDir out;
    writeAnalysis(out.path(), result, QStringLiteral("BenchKey01234567"));
    phases.write = clock.lap();
    return phases;
}

// The machine's speed drifts from minute to minute: the analysis runs between two bare parses,
// whose mean is its measure. (One analysis a process: a second would reuse the memory the first
// freed, which a run of tamso-pack cannot.)
void BM_AnalysisOverBareParse(benchmark::State& state) {
    const QString folder = rawFolder();
    for (auto _ : state) {
        PhaseClock clock;
        benchmark::DoNotOptimize(bareParse(folder));
        const PhaseTime parseBefore = clock.lap();
        InputReport report;
        const Phases phases = analyse(folder, report);
        const PhaseTime analysis = clock.lap();
        benchmark::DoNotOptimize(bareParse(folder));
        const PhaseTime parseAfter = clock.lap();
        const double parseWall = (parseBefore.wall + parseAfter.wall) / 2;
        const double parseCpu = (parseBefore.cpu + parseAfter.cpu) / 2;

        state.counters["parse_s"] = parseWall;
        state.counters["parse_before_s"] = parseBefore.wall;
        state.counters["parse_after_s"] = parseAfter.wall;
        state.counters["parse_cpu_s"] = parseCpu;
        state.counters["parse_faults"] = parseBefore.faults;
        state.counters["analysis_s"] = analysis.wall;
        state.counters["analysis_cpu_s"] = analysis.cpu;
        state.counters["read_s"] = phases.read.wall;
        state.counters["compute_s"] = phases.compute.wall;
        state.counters["write_s"] = phases.write.wall;
        state.counters["read_cpu_s"] = phases.read.cpu;
        state.counters["compute_cpu_s"] = phases.compute.cpu;
        state.counters["write_cpu_s"] = phases.write.cpu;
        state.counters["read_faults"] = phases.read.faults;
        state.counters["compute_faults"] = phases.compute.faults;
        state.counters["write_faults"] = phases.write.faults;
        state.counters["ratio_wall"] = analysis.wall / parseWall;
        state.counters["ratio_cpu"] = analysis.cpu / parseCpu;
        state.counters["price_rows"] = static_cast<double>(report.read(RawFile::Prices));
        state.counters["holder_rows"] = static_cast<double>(report.read(RawFile::Holders));
        state.counters["records"] = report.records;
    }
}
BENCHMARK(BM_AnalysisOverBareParse)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
