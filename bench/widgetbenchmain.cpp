// main() of the benchmarks that show widgets: an offscreen application around the benchmarks.
#include "widgetbenchmain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::function<void()>>& afterBenchmarks() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

} // namespace

void runAfterBenchmarks(std::function<void()> action) {
    afterBenchmarks().push_back(std::move(action));
}

int main(int argc, char** argv) {
    // Forces the offscreen platform only when QT_QPA_PLATFORM is unset or empty, so widgets need
    // no display while a platform chosen in the environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Registered actions run in order after Shutdown but before app is destroyed on return.
    for (const auto& action : afterBenchmarks())
        action();
    return 0;
}
