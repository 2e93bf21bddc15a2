#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tamso::service {

// Counts the connections each client address holds and admits a new one only below a cap, so
// that one client cannot take every thread of the server.
class ClientLimiter {
public:
    // Holds one connection's place while it is served; an empty admission holds none.
    class Admission {
    public:
        Admission() = default;
        Admission(Admission&& other) noexcept;
        Admission& operator=(Admission&& other) noexcept;
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;
        ~Admission();

        explicit operator bool() const { return m_limiter != nullptr; }

    private:
        friend class ClientLimiter;
        Admission(ClientLimiter* limiter, std::string address);
        void release();

        ClientLimiter* m_limiter = nullptr;
        std::string m_address;
    };

    explicit ClientLimiter(std::size_t maxPerClient);

    // A place for one more connection from address, or an empty admission when it already holds
    // maxPerClient. Connections whose address could not be read share the address "".
    Admission admit(const std::string& address);
    // The connections address holds now.
    std::size_t held(const std::string& address) const;

private:
    void release(const std::string& address);

    std::size_t m_maxPerClient;
    mutable std::mutex m_mutex;
    std::map<std::string, std::size_t, std::less<>> m_held;
};

} // namespace tamso::service
