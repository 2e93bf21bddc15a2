// The pieces the engine reads and writes on two threads with: the as-of date the holders reader
// settles for the price reader, and a worker whose failure reaches the caller.
#include "analysis/parallel/asofgate.h"
#include "analysis/parallel/workerthread.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tamso
