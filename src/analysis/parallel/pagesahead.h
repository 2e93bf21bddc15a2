#pragma once

#include <atomic>
#include <cstddef>

namespace tamso {

// A buffer of hundreds of megabytes that one thread fills front to back while another has nothing
// else to do: the idle one has the system provide the buffer's pages ahead of the filler, so the
// filler does not stop at a fault and a cleared page every few kilobytes (on a virtual machine a
// large part of its time). Nothing changes but when the pages are provided; where the system
// cannot do it ahead, the filler faults them in as before.
class PagesAhead {
public:
    // Called by the filler now and then: where the buffer is, how many bytes it holds and what
    // share of its input (0 to 1) made them, from which the end is guessed.
    void progress(const void* data, std::size_t capacity, std::size_t filled, double inputShare);
    // Called by the filler when it is done, also when it fails.
    void finish();
    // Called by the idle thread: provides pages ahead of the filler until it is done.
    void provideUntilFinished();

private:
    std::atomic<const void*> m_data{nullptr};
    std::atomic<std::size_t> m_capacity{0};
    std::atomic<std::size_t> m_filled{0};
    std::atomic<std::size_t> m_expected{0};
    std::atomic<bool> m_finished{false};
};

} // namespace tamso
