// A blocking GET of a body the size of a 5,000-item money-flow stock list (about 1 MB) from a
// loopback server: the transfer share of the money-flow view's download.
#include "platform/httpclient.h"
#include "support/scriptedhttpserver.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype kBodySize = 1024 * 1024;

void BM_BlockingGetOfOneMegabyte(benchmark::State& state) {
    tamso::test::ScriptedHttpServer server;
    server.setResponse(QStringLiteral("/list"),
                       tamso::test::ScriptedResponse::ok(QByteArray(kBodySize, 'x')));
    tamso::HttpClient client;
    const QUrl address = server.url(QStringLiteral("/list"));
    for (auto _ : state) {
        const tamso::HttpResult result = client.get(address);
        if (!result.ok || result.body.size() != kBodySize) {
            state.SkipWithError("the request failed");
            break;
        }
        benchmark::DoNotOptimize(result.body.constData());
    }
    state.SetBytesProcessed(state.iterations() * kBodySize);
}
BENCHMARK(BM_BlockingGetOfOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
