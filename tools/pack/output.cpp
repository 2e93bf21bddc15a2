/*
 * Writes a byte buffer to standard output with one fwrite and flushes at once, so a short write or
 * a failed flush becomes an exception.
 */
#include "output.h"

#include <cstdio>
#include <stdexcept>

namespace tamso {

void writeStdout(const QByteArray& bytes) {
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0)
        throw std::runtime_error("cannot write to standard output");
}

} // namespace tamso
