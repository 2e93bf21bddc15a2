/*
 * Tests BoundedTaskQueue with one worker thread and one waiting place. A Gate blocks the first job
 * on the worker, the second job takes the waiting place, and the third, finding no room, runs on
 * the calling thread before enqueue returns. overflowing() is true only inside that run. The
 * Gate's arrive and waitForArrivals tell the test the worker has started, and wait and open hold
 * the job there and then release it.
 */
#include "boundedtaskqueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using tamso::service::BoundedTaskQueue;

// A gate the jobs wait at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(m_mutex);
        // The predicate covers spurious wake-ups and an open() that came before the wait.
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Both wait() and waitForArrivals() sleep on the one condition variable, so every waiter
        // must be woken.
        m_changed.notify_all();
    }
    void arrive() {
        {
            const std::lock_guard lock(m_mutex);
            ++m_arrived;
        }
        m_changed.notify_all();
    }
    void waitForArrivals(int count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_arrived >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_arrived = 0;
};

TEST(BoundedTaskQueue, RunsAJobBeyondTheQueueAtOnceAsOverflowing) {
    Gate gate;
    std::mutex mutex;
    std::vector<std::string> events;
    const auto record = [&](const std::string& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    };
    {
        BoundedTaskQueue queue(1, 1);
        queue.enqueue([&] {
            gate.arrive();
            gate.wait(); // holds the only thread
            record(BoundedTaskQueue::overflowing() ? "first overflowing" : "first");
        });
        // Without this wait the worker might still be idle and take the second job itself, leaving
        // room for the third.
        gate.waitForArrivals(1);
        queue.enqueue(
            [&] { record(BoundedTaskQueue::overflowing() ? "second overflowing" : "second"); });
        // The thread is busy and the one waiting place taken: this job runs here and now.
        queue.enqueue(
            [&] { record(BoundedTaskQueue::overflowing() ? "third overflowing" : "third"); });
        // Back on the calling thread after the overflowing job, the flag is false again.
        EXPECT_FALSE(BoundedTaskQueue::overflowing());
        {
            const std::lock_guard lock(mutex);
            EXPECT_EQ(events, std::vector<std::string>{"third overflowing"});
        }
        gate.open();
        queue.shutdown(); // runs what waits, then joins
    }
    // The first and second jobs ran on the worker after the gate opened, so neither saw
    // overflowing() as true.
    EXPECT_EQ(events, (std::vector<std::string>{"third overflowing", "first", "second"}));
}
