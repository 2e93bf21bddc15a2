#include "analysis/parallel/pagesahead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tamso {

namespace {

constexpr std::uintptr_t kStep = std::uintptr_t(2) << 20; // a huge page

// Has the system provide the pages of [begin, end) (both multiples of kStep) as a write would;
// false when it cannot.
bool provide(std::uintptr_t begin, std::uintptr_t end) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    return madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void)begin;
    (void)end;
    return false;
#endif
}

} // namespace

void PagesAhead::progress(const void* data, std::size_t capacity, std::size_t filled,
                          double inputShare) {
    const auto expected = inputShare > 0 ? static_cast<double>(filled) / inputShare : 0.0;
    m_expected.store(static_cast<std::size_t>(std::min(expected, static_cast<double>(capacity))),
                     std::memory_order_relaxed);
    m_filled.store(filled, std::memory_order_relaxed);
    m_capacity.store(capacity, std::memory_order_relaxed);
    m_data.store(data, std::memory_order_release);
}

void PagesAhead::finish() {
    m_finished.store(true, std::memory_order_release);
}

void PagesAhead::provideUntilFinished() {
    const void* data = nullptr;
    std::uintptr_t provided = 0; // the pages below are provided
    while (!m_finished.load(std::memory_order_acquire)) {
        const void* now = m_data.load(std::memory_order_acquire);
        if (now != data) { // a first or a new buffer
            data = now;
            provided = 0;
        }
        const auto base = reinterpret_cast<std::uintptr_t>(data);
        // Whole steps only, from the filler's place on (it faults in the pages before it itself),
        // up to the end guessed, never past the buffer.
        const std::uintptr_t limit =
            (base + m_capacity.load(std::memory_order_relaxed)) & ~(kStep - 1);
        const std::uintptr_t filled =
            (base + m_filled.load(std::memory_order_relaxed) + kStep - 1) & ~(kStep - 1);
        const std::uintptr_t wanted = std::min(
            limit, (base + m_expected.load(std::memory_order_relaxed) + kStep - 1) & ~(kStep - 1));
        const std::uintptr_t from = std::max(provided, filled);
        if (data == nullptr || from + kStep > wanted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (!provide(from, from + kStep))
            return;
        provided = from + kStep;
    }
}

} // namespace tamso
