#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace tamso {

// Initialises libsodium once per process (safe to call from any thread, any number of times).
// Throws std::runtime_error when the library cannot start, which leaves nothing verifiable.
void requireSodium();

// A byte array as libsodium's functions take it.
inline unsigned char* bytesOf(QByteArray& bytes) {
    return reinterpret_cast<unsigned char*>(bytes.data());
}

inline const unsigned char* bytesOf(QByteArrayView bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

} // namespace tamso
