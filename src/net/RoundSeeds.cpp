/*
 * Sends one random seed per game and round and remembers those the server accepted. Contribute
 * takes the round from CommitmentStore, so a table must have reported its commitment before a seed
 * can go out. It then starts Send as a task, which posts the seed and, on success, stores it
 * through KeepSent for Sent to find.
 */
#include "net/RoundSeeds.h"

#include "net/ClientSeed.h"
#include "platform/std/SecureRandom.h"
#include "net/CommitmentStore.h"
#include "net/Form.h"
#include "net/GameAPIs.h"
#include "net/ServerRequest.h"
#include "platform/Behaviour.h"
#include "platform/json/JsonRecord.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/std/Sha256.h"

#include <algorithm>
#include <map>

namespace {

struct ContributeReply {
    std::string status, message, client_seed;
    JSON_FIELDS(ContributeReply, status, message, client_seed)
};

// The last round each game sent to, so a table sends once per round.
std::map<std::string, int64_t, std::less<>>& LastSent() {
    static std::map<std::string, int64_t, std::less<>> sent;
    return sent;
}

// The game and seed are taken by value because the coroutine outlives the call that started it;
// the string_view given to Contribute may be gone by the time the reply arrives.
platform::Task<> Send(platform::Behaviour* owner, std::string game, int64_t roundId, std::string seed) {
    Form form;
    form.AddField("userid", GameAPIs::GetUserID());
    form.AddField("game", game);
    form.AddField("round_id", std::to_string(roundId));
    form.AddField("client_seed", seed);
    auto body = co_await ServerRequest::Post(*owner, GameAPIs::baseUrl + "fairness/contribute", std::move(form));
    if (!body) co_return;
    auto reply = platform::FromJson<ContributeReply>(*body);
    // Only a "success" reply stores the seed. After a refusal, an unreadable reply or no answer,
    // Sent finds nothing for this round.
    if (reply && reply->status == "success") RoundSeeds::KeepSent(game, roundId, seed);
}

} // namespace

// User 7 in round 120 of "aviator" gets "RoundSeed_7_aviator_120".
std::string RoundSeeds::Key(std::string_view game, int64_t roundId) {
    return "RoundSeed_" + std::to_string(GameAPIs::GetUserID()) + "_" + std::string(game) + "_" +
           std::to_string(roundId);
}

std::string RoundSeeds::Fresh() {
    std::string bytes = platform::SecureRandom::Bytes(32);
    platform::Sha256::Digest raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return platform::Sha256::Hex(raw);
}

void RoundSeeds::Contribute(platform::Behaviour& owner, std::string_view game) {
    // Seeds count only for a logged-in player.
    if (!sending || GameAPIs::GetUserID() <= 0) return;
    auto round = CommitmentStore::ShownRound(game);
    if (!round) return;
    auto& last = LastSent()[std::string(game)];
    if (last == *round) return;
    std::string seed = Fresh();
    if (seed.size() != 64) return;
    // The round is marked before the request starts, so repeated calls during the same round
    // cannot send a second seed while the first is on its way. A failed request is not tried again
    // for that round either.
    last = *round;
    owner.StartTask(Send(&owner, std::string(game), *round, std::move(seed)));
}

std::optional<std::string> RoundSeeds::Sent(std::string_view game, int64_t roundId) {
    auto* store = GameAPIs::Store();
    if (!store) return std::nullopt;
    auto seed = ClientSeed::Normalised(store->GetString(Key(game, roundId)));
    return seed;
}

void RoundSeeds::KeepSent(std::string_view game, int64_t roundId, std::string_view seedHex) {
    if (auto* store = GameAPIs::Store()) store->SetString(Key(game, roundId), seedHex);
}
