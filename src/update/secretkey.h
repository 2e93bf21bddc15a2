#pragma once

#include <QByteArray>

namespace tamso {

// A secret key (or a passphrase) held in memory that is locked against swapping and wiped when
// the object goes: libsodium's guarded allocation (sodium_malloc), released by sodium_free,
// which zeroes it. Move-only, so the bytes live in one place.
class SecretKey {
public:
    SecretKey() = default;
    // Moves bytes into locked memory and wipes them where they were (bytes must not share its
    // data with another array, or only a copy would be wiped).
    static SecretKey adopt(QByteArray& bytes);
    ~SecretKey();
    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // The bytes, not copied: valid while this object lives, for functions that only read them.
    QByteArray bytes() const;
    bool isEmpty() const { return m_size == 0; }

private:
    unsigned char* m_data = nullptr;
    qsizetype m_size = 0;
};

// Zeroes bytes in place (a passphrase or key copy about to be dropped).
void wipeBytes(QByteArray& bytes);

} // namespace tamso
