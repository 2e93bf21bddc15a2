/*
 * Counts the connections each client address holds, under one mutex. admit hands back an Admission
 * that owns one count and gives it back when destroyed or reassigned; moving an Admission
 * transfers the count and leaves the source owning none.
 */
#include "clientlimiter.h"

#include <utility>

namespace tamso::service {

ClientLimiter::Admission::Admission(ClientLimiter* limiter, std::string address)
    : m_limiter(limiter)
    , m_address(std::move(address)) {}

ClientLimiter::Admission::Admission(Admission&& other) noexcept
    : m_limiter(std::exchange(other.m_limiter, nullptr))
    , m_address(std::move(other.m_address)) {}

ClientLimiter::Admission& ClientLimiter::Admission::operator=(Admission&& other) noexcept {
    if (this != &other) {
        release();
        m_limiter = std::exchange(other.m_limiter, nullptr);
        m_address = std::move(other.m_address);
    }
    return *this;
}

ClientLimiter::Admission::~Admission() {
    release();
}

void ClientLimiter::Admission::release() {
    if (m_limiter)
        std::exchange(m_limiter, nullptr)->release(m_address);
}

ClientLimiter::ClientLimiter(std::size_t maxPerClient)
    : m_maxPerClient(maxPerClient) {}

ClientLimiter::Admission ClientLimiter::admit(const std::string& address) {
    const std::lock_guard lock(m_mutex);
    // operator[] creates a zero entry for a new address; when the limit is 0 that entry is refused
    // at once and erased, so refusals do not grow the map.
    std::size_t& held = m_held[address];
    if (held >= m_maxPerClient) {
        if (held == 0)
            m_held.erase(address);
        return {};
    }
    ++held;
    return Admission(this, address);
}

std::size_t ClientLimiter::held(const std::string& address) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_held.find(address);
    return found == m_held.end() ? 0 : found->second;
}

void ClientLimiter::release(const std::string& address) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_held.find(address);
    // Entries are erased at zero, so the map holds only addresses with open admissions.
    if (found != m_held.end() && --found->second == 0)
        m_held.erase(found);
}

} // namespace tamso::service
