/*
 * Checks that a client seed is made on first use, kept in the preferences, and replaced only by a
 * valid seed or a renewal.
 */
#include "net/ClientSeed.h"

#include "NetFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientSeed, IsMadeOnceKeptAndOnlyReplacedByAnotherSeed) {
    nettest::NetFixture f;
    std::string made = ClientSeed::Current();
    ASSERT_TRUE(ClientSeed::Normalised(made)) << made;
    EXPECT_EQ(ClientSeed::Current(), made) << "kept, not made again";
    EXPECT_EQ(f.prefs.GetString(ClientSeed::kKey), made);

    // Empty, one digit short, one too long, and the right length with a non-hex g: each is refused
    // and the current seed stays.
    for (std::string bad : {std::string(), std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g"}) {
        EXPECT_FALSE(ClientSeed::Set(bad)) << bad;
        EXPECT_EQ(ClientSeed::Current(), made);
    }
    // Upper-case hex is accepted but kept in lower case.
    EXPECT_TRUE(ClientSeed::Set(std::string(32, 'A') + std::string(32, '0')));
    EXPECT_EQ(ClientSeed::Current(), std::string(32, 'a') + std::string(32, '0'));

    std::string renewed = ClientSeed::Renew();
    EXPECT_NE(renewed, std::string(32, 'a') + std::string(32, '0'));
    EXPECT_NE(renewed, made);
    EXPECT_EQ(ClientSeed::Current(), renewed);
}

} // namespace
