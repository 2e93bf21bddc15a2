#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tamso {

// The as-of date while prices.csv and holders.csv are read at the same time. Without --as-of it
// is the latest 公告日 of holders.csv, known only when that file is read to its end; meanwhile the
// holders reader raises a lower bound (the latest 公告日 so far), so the price reader can settle
// every day on or before it at once and keep aside only the few days after it.
class AsOfGate {
public:
    // date: the as-of date when it is given (settled from the start); 0 when it is not known yet.
    explicit AsOfGate(int date)
        : m_bound(date)
        , m_settled(date != 0) {}

    // A date the as-of date is known to be on or after (the as-of date itself once settled).
    int bound() const { return m_bound.load(std::memory_order_acquire); }
    bool settled() const { return m_settled.load(std::memory_order_acquire); }

    // The as-of date is at least date.
    void raise(int date) {
        if (date > m_bound.load(std::memory_order_relaxed))
            m_bound.store(date, std::memory_order_release);
    }
    // The as-of date is date: wakes whoever waits.
    void settle(int date) {
        {
            const std::lock_guard lock(m_mutex);
            m_bound.store(date, std::memory_order_release);
            m_settled.store(true, std::memory_order_release);
        }
        m_changed.notify_all();
    }
    // The holders reader failed: nothing will settle the date, so waiting ends with the bound as
    // it is (the prices read are then thrown away with the failure).
    void abandon() { settle(bound()); }

    // Waits until the date is settled and returns it.
    int wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_settled.load(std::memory_order_acquire); });
        return m_bound.load(std::memory_order_acquire);
    }

private:
    std::atomic<int> m_bound;
    std::atomic<bool> m_settled;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace tamso
