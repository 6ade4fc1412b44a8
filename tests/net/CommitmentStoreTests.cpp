/*
 * Checks that a round's hash is kept only if it was shown for that same game and round, that the
 * first one kept wins, and that it belongs to one player.
 */
#include "net/CommitmentStore.h"

#include "NetFixture.h"
#include "net/GameAPIs.h"

#include <gtest/gtest.h>

namespace {

const std::string kFirst(64, 'a'), kSecond(64, 'b');

TEST(CommitmentStore, KeepsTheHashShownForTheRoundBetInOncePerPlayer) {
    nettest::NetFixture f;
    // The shown hash is held statically, outside the fixture, so one left by an earlier test must
    // be cleared first.
    CommitmentStore::ForgetShown();
    f.prefs.SetInt(GameAPIs::user_id, 42);

    EXPECT_FALSE(CommitmentStore::KeepShown("dragon_tiger", 7)) << "nothing was shown";
    // Given in capitals but kept in lower case, which is why it equals kFirst below.
    CommitmentStore::Shown("dragon_tiger", 7, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_FALSE(CommitmentStore::KeepShown("dragon_tiger", 8)) << "the hash shown was another round's";
    EXPECT_FALSE(CommitmentStore::KeepShown("aviator", 7)) << "and another game's";
    EXPECT_TRUE(CommitmentStore::KeepShown("dragon_tiger", 7));
    EXPECT_EQ(CommitmentStore::Kept("dragon_tiger", 7), kFirst);

    // A different hash for the same round later never replaces the kept one.
    CommitmentStore::Shown("dragon_tiger", 7, kSecond);
    EXPECT_TRUE(CommitmentStore::KeepShown("dragon_tiger", 7));
    EXPECT_EQ(CommitmentStore::Kept("dragon_tiger", 7), kFirst);

    // What is not a hash is not shown.
    CommitmentStore::Shown("fun_target", 3, "not a hash");
    EXPECT_FALSE(CommitmentStore::KeepShown("fun_target", 3));
    EXPECT_FALSE(CommitmentStore::Kept("dragon_tiger", 8).has_value());

    // Kept hashes are looked up under the current user id, so changing it hides player 42's.
    f.prefs.SetInt(GameAPIs::user_id, 43);
    EXPECT_FALSE(CommitmentStore::Kept("dragon_tiger", 7).has_value()) << "another player's bet";
}

} // namespace
