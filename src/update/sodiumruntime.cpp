#include "update/sodiumruntime.h"

#include <sodium.h>

#include <stdexcept>

namespace tamso {

void requireSodium() {
    // A function-local static runs sodium_init exactly once, even with several threads.
    static const bool started = sodium_init() >= 0;
    if (!started)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace tamso
