#pragma once

namespace tamso {

// Initialises libsodium once per process (safe to call from any thread, any number of times).
// Throws std::runtime_error when the library cannot start, which leaves nothing verifiable.
void requireSodium();

} // namespace tamso
