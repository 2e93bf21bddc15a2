/*
 * Holds secret bytes in libsodium's guarded memory. adopt copies the caller's bytes in and zeroes
 * the source, and bytes() gives a view of them without copying. The destructor and move assignment
 * release the block through sodium_free. Moves leave the source null and zero-sized, so only one
 * object ever frees a given block.
 */
#include "update/secretkey.h"

#include "update/sodiumruntime.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <utility>

namespace tamso {

SecretKey SecretKey::adopt(QByteArray& bytes) {
    requireSodium();
    SecretKey key;
    // Empty input gives a key with null m_data and no allocation; bytes() then returns an empty
    // array.
    if (bytes.isEmpty())
        return key;
    key.m_data = static_cast<unsigned char*>(sodium_malloc(static_cast<size_t>(bytes.size())));
    // The source is wiped even when allocation fails, so the secret is not left behind while
    // bad_alloc propagates.
    if (!key.m_data) {
        wipeBytes(bytes);
        throw std::bad_alloc();
    }
    key.m_size = bytes.size();
    std::memcpy(key.m_data, bytes.constData(), static_cast<size_t>(bytes.size()));
    wipeBytes(bytes);
    return key;
}

SecretKey::~SecretKey() {
    sodium_free(m_data); // zeroes the memory first; takes nullptr
}

SecretKey::SecretKey(SecretKey&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0)) {}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
    // Without this check, a self-move would free the block and then adopt the freed pointer as its
    // own.
    if (this != &other) {
        sodium_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

QByteArray SecretKey::bytes() const {
    return m_data ? QByteArray::fromRawData(reinterpret_cast<const char*>(m_data), m_size)
                  : QByteArray();
}

void wipeBytes(QByteArray& bytes) {
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace tamso
