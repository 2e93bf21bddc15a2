// The pieces the engine reads and writes on two threads with: the as-of date the holders reader
// settles for the price reader, a worker whose failure reaches the caller, and the pages the idle
// thread provides ahead of the holders reader.
#include "analysis/parallel/asofgate.h"
#include "analysis/parallel/pagesahead.h"
#include "analysis/parallel/workerthread.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tamso {
namespace {

TEST(AsOfGate, GivenDateIsSettledAtOnce) {
    AsOfGate gate(20251031);
    EXPECT_TRUE(gate.settled());
    EXPECT_EQ(gate.bound(), 20251031);
    EXPECT_EQ(gate.wait(), 20251031);
}

TEST(AsOfGate, BoundRisesUntilTheWaiterGetsTheSettledDate) {
    AsOfGate gate(0);
    EXPECT_FALSE(gate.settled());
    gate.raise(20250420);
    gate.raise(20250101); // a lower date never lowers the bound
    EXPECT_EQ(gate.bound(), 20250420);
    std::atomic<int> seen = 0;
    WorkerThread waiter([&] { seen = gate.wait(); });
    gate.raise(20251020);
    gate.settle(20251105);
    waiter.join();
    EXPECT_EQ(seen, 20251105);
    EXPECT_TRUE(gate.settled());
}

TEST(AsOfGate, AbandonEndsTheWait) {
    AsOfGate gate(0);
    gate.raise(20250630);
    WorkerThread waiter([&] { EXPECT_EQ(gate.wait(), 20250630); });
    gate.abandon();
    waiter.join();
}

TEST(WorkerThread, JoinRethrowsTheWorkersFailureOnce) {
    WorkerThread failing([] { throw std::runtime_error("holders.csv is missing"); });
    EXPECT_THROW(
        {
            try {
                failing.join();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "holders.csv is missing");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_NO_THROW(failing.join());

    int done = 0;
    WorkerThread working([&] { done = 1; });
    working.join();
    EXPECT_EQ(done, 1);
}

// Whether each page of a mapping is in memory.
std::vector<bool> residentPages(void* data, std::size_t size) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> flags((size + page - 1) / page);
    EXPECT_EQ(mincore(data, size, flags.data()), 0);
    std::vector<bool> resident;
    for (const unsigned char flag : flags)
        resident.push_back((flag & 1) != 0);
    return resident;
}

// The idle thread provides the pages from the filler's place to the end it guesses from its
// progress, none past it, and stops when the filler is done.
TEST(PagesAhead, ProvidesPagesAheadOfTheFillerUntilItIsDone) {
    constexpr std::size_t kMiB = 1 << 20;
    constexpr std::size_t kSize = 64 * kMiB;
    void* mapping =
        mmap(nullptr, kSize + 2 * kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    // A buffer on a huge-page boundary, as the helper provides whole huge pages.
    auto* buffer = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(mapping) + 2 * kMiB - 1) & ~std::uintptr_t(2 * kMiB - 1));
    if (madvise(buffer + kSize - 4096, 4096, MADV_POPULATE_WRITE) != 0) {
        munmap(mapping, kSize + 2 * kMiB);
        GTEST_SKIP() << "this system cannot provide pages ahead";
    }
    PagesAhead pages;
    WorkerThread helper([&] { pages.provideUntilFinished(); });
    pages.progress(buffer, kSize, 8 * kMiB, 0.25); // a quarter of the input made 8 MiB: 32 MiB
    const auto byteResident = [&](std::size_t offset) -> bool {
        return residentPages(buffer,
                             kSize)[offset / static_cast<std::size_t>(sysconf(_SC_PAGESIZE))];
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!byteResident(32 * kMiB - 1) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(byteResident(8 * kMiB));
    EXPECT_TRUE(byteResident(32 * kMiB - 1));
    EXPECT_FALSE(byteResident(0));         // the filler's own part
    EXPECT_FALSE(byteResident(32 * kMiB)); // past the end guessed
    pages.finish();
    helper.join();
    munmap(mapping, kSize + 2 * kMiB);
}

} // namespace
} // namespace tamso
