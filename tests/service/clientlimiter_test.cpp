/*
 * Tests ClientLimiter with a cap of two places per address. An Admission is true when granted and
 * holds one place for its address until it is destroyed or overwritten, and held() reports how
 * many places are taken. Each address, the empty one included, is counted on its own.
 */
#include "clientlimiter.h"

#include <gtest/gtest.h>

#include <vector>

using tamso::service::ClientLimiter;

TEST(ClientLimiter, AdmitsEachAddressUpToItsCapAndFreesPlacesWhenConnectionsEnd) {
    ClientLimiter limiter(2);
    std::vector<ClientLimiter::Admission> held;
    held.push_back(limiter.admit("192.0.2.1"));
    held.push_back(limiter.admit("192.0.2.1"));
    EXPECT_TRUE(held[0] && held[1]);
    // The refused third admission holds no place, so held() stays at 2.
    EXPECT_FALSE(limiter.admit("192.0.2.1"));
    EXPECT_EQ(limiter.held("192.0.2.1"), 2u);

    // Other addresses, and connections without a known address, are counted apart.
    const ClientLimiter::Admission other = limiter.admit("192.0.2.2");
    EXPECT_TRUE(other);
    const ClientLimiter::Admission unknown = limiter.admit("");
    EXPECT_TRUE(unknown);

    held.pop_back();
    EXPECT_EQ(limiter.held("192.0.2.1"), 1u);
    ClientLimiter::Admission again = limiter.admit("192.0.2.1");
    EXPECT_TRUE(again);
    // A moved admission holds one place, released once.
    ClientLimiter::Admission moved = std::move(again);
    EXPECT_EQ(limiter.held("192.0.2.1"), 2u);
    // Assigning an empty Admission releases the place the moved one held.
    moved = ClientLimiter::Admission();
    held.clear();
    EXPECT_EQ(limiter.held("192.0.2.1"), 0u);
    EXPECT_EQ(limiter.held("192.0.2.2"), 1u);
}
