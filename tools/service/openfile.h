#pragma once

#include <cstdint>

namespace tamso::service {

// A file of the content folder, open for reading: answers are sent from it, never from a copy in
// memory. A publisher replaces files by renaming new ones over them, so the open file keeps the
// bytes it had when it was read. Closed when the last holder (the store, or an answer still
// being sent from it) lets go.
class OpenFile {
public:
    OpenFile(int descriptor, std::uint64_t size)
        : m_descriptor(descriptor)
        , m_size(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return m_descriptor; }
    std::uint64_t size() const { return m_size; }

private:
    int m_descriptor;
    std::uint64_t m_size;
};

} // namespace tamso::service
