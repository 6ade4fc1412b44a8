#pragma once
// CommitmentStore: the round commitments (hashes) this device was shown
// before a round's result, kept for the rounds the player bet in, so that
// VERIFY checks a revealed seed against what was shown while betting was
// open rather than against what the server says afterwards.
//
// A table screen reports every commitment it shows (`Shown`, in memory: the
// latest per game). When a bet is accepted, `KeepShown` writes the one shown
// for that round to the preference store, once per player, game and round:
// a later, different hash for the same round never replaces it. Logging out
// clears the store with the other preferences.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CommitmentStore {
public:
    // `game` is the server's game name ("dragon_tiger", "aviator", "fun_target").
    static void Shown(std::string_view game, int64_t roundId, std::string_view hash);
    // Keeps the commitment shown for this round, if one was; false when none
    // was shown for it (or the store cannot write).
    static bool KeepShown(std::string_view game, int64_t roundId);
    // The kept commitment of the player's round, in lower-case hex.
    static std::optional<std::string> Kept(std::string_view game, int64_t roundId);
    // The round whose commitment the game's table shows now, if any.
    static std::optional<int64_t> ShownRound(std::string_view game);
    // Forgets what was shown (not what was kept); for tests.
    static void ForgetShown();

    static std::string Key(std::string_view game, int64_t roundId);
};
