#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tamso {

// Asks the system to back a large buffer that is about to be filled with huge pages where it
// can: filling hundreds of megabytes page by page costs a fault every 4 KB, which on a virtual
// machine is a large part of the engine's time. Only a hint; nothing changes where it is not
// supported.
void adviseHugePages(void* data, std::size_t bytes);

// Makes room for one more element in a vector that grows to millions of them: doubles its
// capacity when it is full and advises the new buffer for huge pages.
template <typename T> void makeRoomForOneMore(std::vector<T>& vector) {
    if (vector.size() < vector.capacity())
        return;
    std::vector<T> bigger;
    bigger.reserve(std::max<std::size_t>(vector.capacity() * 2, std::size_t(1) << 16));
    adviseHugePages(bigger.data(), bigger.capacity() * sizeof(T)); // before anything is copied
    bigger.insert(bigger.end(), vector.begin(), vector.end());
    vector.swap(bigger);
}

} // namespace tamso
