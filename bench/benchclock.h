#pragma once

#include <chrono>
#include <ctime>

#include <sys/resource.h>

// The clocks the benchmarks that report ratios read: wall time, and processor time of the whole
// process (work moved to another thread still counts) or of the calling thread.
namespace tamso::bench {

inline double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

inline double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Page faults of the whole process served without I/O: each is a page touched for the first time.
// On a virtual machine a fresh page can cost more than reading kilobytes of a file.
inline double processMinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

} // namespace tamso::bench
