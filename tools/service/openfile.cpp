#include "openfile.h"

#include <unistd.h>

#include <cerrno>

namespace tamso::service {

std::optional<std::string> OpenFile::readAll(std::uint64_t maxBytes) const {
    if (m_size > maxBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(m_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::pread(m_descriptor, bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(done));
        if (count > 0)
            done += static_cast<std::size_t>(count);
        else if (count == 0 || errno != EINTR)
            return std::nullopt;
    }
    return bytes;
}

OpenFile::~OpenFile() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace tamso::service
