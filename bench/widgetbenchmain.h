#pragma once

#include <functional>

// Runs action after the benchmarks, while the application object still exists: widgets a
// benchmark keeps for the whole run must go before it.
void runAfterBenchmarks(std::function<void()> action);
