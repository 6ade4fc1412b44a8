#pragma once
// FunTargetCommitment: the small print of the current round's commitment on
// the Fun Target table ("Round 28333334  hash 3f2a…"), so a player can check
// the round afterwards. It asks the server's totals of the player (which
// name the round and its hash) when first activated and at every round
// start (`FunTTimeManager::onTimeStart`), and reports what it shows to the
// CommitmentStore, which keeps it when the player bets in that round.
//
// Scene-supplied: a Text on the same node.

#include "platform/Behaviour.h"
#include "platform/Event.h"
#include "platform/Handle.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Text;
}
class ServerRequestHelper;

class FunTargetCommitment : public platform::Behaviour {
public:
    struct RoundReply {
        std::string status, hash;
        std::int64_t round_id = 0;
        JSON_FIELDS(RoundReply, status, hash, round_id)
    };

    platform::Handle<platform::Text> text;

    void Refresh();
    // A totals reply, as the request hands it on (public so tests can feed it).
    void OnReply(const std::string& reply);

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::shared_ptr<ServerRequestHelper> request_;
    platform::SubscriptionId roundStart_ = 0;
};
