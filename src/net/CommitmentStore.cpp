/*
 * Holds round hashes in two stages: Shown puts a game's latest one in a process-wide map, and
 * KeepShown copies it from there to the preference store, where Kept looks it up. Shown therefore
 * has to run before KeepShown for the same round, and KeepShown before the table reports its next
 * round.
 */
#include "net/CommitmentStore.h"

#include "net/GameAPIs.h"
#include "platform/prefs/PreferenceStore.h"

#include <map>

namespace {

struct ShownRound {
    int64_t roundId = 0;
    std::string hash;
};

std::map<std::string, ShownRound, std::less<>>& ShownRounds() {
    static std::map<std::string, ShownRound, std::less<>> shown;
    return shown;
}

bool IsHash(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

std::string CommitmentStore::Key(std::string_view game, int64_t roundId) {
    return "Commitment_" + std::to_string(GameAPIs::GetUserID()) + "_" + std::string(game) + "_" +
           std::to_string(roundId);
}

void CommitmentStore::Shown(std::string_view game, int64_t roundId, std::string_view hash) {
    std::string lower = Lower(hash);
    // Malformed text is dropped, and the game's earlier entry stays in place.
    if (!IsHash(lower)) return;
    ShownRounds()[std::string(game)] = {roundId, std::move(lower)};
}

bool CommitmentStore::KeepShown(std::string_view game, int64_t roundId) {
    auto* store = GameAPIs::Store();
    auto found = ShownRounds().find(game);
    // With round 42 shown last, a call for round 41 returns false, as its hash has been replaced.
    // The store is tested before Key runs, because Key reads the user id from it.
    if (!store || found == ShownRounds().end() || found->second.roundId != roundId) return false;
    std::string key = Key(game, roundId);
    if (store->HasKey(key)) return true;
    return store->SetString(key, found->second.hash);
}

std::optional<std::string> CommitmentStore::Kept(std::string_view game, int64_t roundId) {
    auto* store = GameAPIs::Store();
    if (!store) return std::nullopt;
    std::string kept = store->GetString(Key(game, roundId));
    // The stored text is checked again, so anything but 64 lower-case digits reads as nothing
    // kept.
    if (!IsHash(kept)) return std::nullopt;
    return kept;
}

std::optional<int64_t> CommitmentStore::ShownRound(std::string_view game) {
    auto found = ShownRounds().find(game);
    if (found == ShownRounds().end()) return std::nullopt;
    return found->second.roundId;
}

void CommitmentStore::ForgetShown() { ShownRounds().clear(); }
