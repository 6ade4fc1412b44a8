#pragma once
// RecallScreen: the player's past rounds, one tab per game, twenty at a time
// from the server's `history/rounds`, newest first; "Older" pages back by
// the oldest round shown, "Newest" returns to the start. Each row shows the
// round, the player's bets, stake, payout and result, and a Verify button
// that recomputes the result from the round's seed on this machine
// (RoundVerifier::Check) and shows a check mark or a warning: the seed is
// checked against the hash this device kept when the player bet
// (CommitmentStore), and each bet's payout against the result.
//
// A reply fills the list only when it answers the latest load, so switching
// tabs quickly never shows one game's rounds under another's tab.
//
// Scene-supplied: games (server name and tab), content (the rows'
// container), rowTemplate (a row carrying a RecallRow), pageTxt, older,
// emptyTxt.

#include "platform/Behaviour.h"
#include "platform/Handle.h"
#include "platform/Task.h"
#include "platform/json/JsonRecord.h"
#include "protection/RoundVerifier.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Button;
class Node;
class Text;
class Toggle;
}

namespace protection {

struct RecallBet {
    int64_t id = 0;
    platform::JsonValue choice;
    std::string amount, payout, state;
    JSON_FIELDS(RecallBet, id, choice, amount, payout, state)
};
struct RecallRound {
    int64_t round_id = 0;
    int64_t starts_at = 0, ends_at = 0;
    std::string hash, seed;
    platform::JsonValue result;
    bool settled = false;
    std::string amount, payout;
    std::vector<RecallBet> bets;
    JSON_FIELDS(RecallRound, round_id, starts_at, ends_at, hash, seed, result, settled, amount, payout, bets)
};
struct RecallReply {
    std::string status, message, game;
    std::vector<RecallRound> data;
    JSON_FIELDS(RecallReply, status, message, game, data)
};

// `fairness/epoch` as the client reads it.
struct EpochReply {
    std::string status, message, game, head, salt_rule, signature, salt;
    int64_t number = 0, first_round = 0, rounds = 0, delay = 0, published_at = 0;
    JSON_FIELDS(EpochReply, status, message, game, head, salt_rule, signature, number, first_round, rounds, delay,
                published_at, salt)
};

// `fairness/round` as the client reads it: the players' seeds and what the
// round's key was made with.
struct RoundKeyReply {
    std::string status, digest, salt;
    std::vector<std::string> contributions;
    int64_t delay = 0;
    JSON_FIELDS(RoundKeyReply, status, digest, salt, contributions, delay)
};

// One row of the list. Verify asks the server for the round's signed epoch
// first, then checks everything on this machine.
class RecallRow : public platform::Behaviour {
public:
    // The public key (hex) epochs must be signed with; the app sets it from
    // its settings.
    static inline std::string epochPublicKey = RoundVerifier::kDevelopmentEpochPublicKey;

    platform::Handle<platform::Text> round, time, bets, staked, payout, result, verdict;
    platform::Handle<platform::Button> verify, share;
    // The signed round record of the last check (RoundVerifier::RecordText).
    std::string signedRecord;

    void Set(std::string game, RecallRound record);
    void Verify();
    // Hands the record to the system's share sheet (or the clipboard).
    void ShareRecord();
    bool Verified() const { return verified_; }

    // Texts as the row shows them.
    static std::string BetsText(std::string_view game, const std::vector<RecallBet>& bets);
    static std::string ResultText(std::string_view game, const platform::JsonValue& result);

private:
    static platform::Task<> CheckRound(RecallRow* self);
    // SHA-256 iterations of a round's delay run per frame.
    static constexpr int64_t kDelaySlice = 200'000;
    void Show(const Verdict& outcome);

    std::string game_;
    RecallRound record_;
    bool verified_ = false;
};

class RecallScreen : public platform::Behaviour {
public:
    struct Game {
        std::string name;
        platform::Handle<platform::Toggle> tab;
    };
    using Template = std::function<platform::Node*(platform::Node& parent)>;

    std::vector<Game> games;
    platform::Handle<platform::Node> content;
    Template rowTemplate;
    platform::Handle<platform::Text> pageTxt, emptyTxt;
    platform::Handle<platform::Button> older;

    void ShowGame(const std::string& game);
    void ShowOlder();
    void ShowNewest();
    const std::string& CurrentGame() const { return game_; }

protected:
    void OnEnable() override;

private:
    void Load(int64_t before);
    void ClearRows();
    void Fill(const RecallReply& reply);
    static platform::Task<> Fetch(RecallScreen* self, uint64_t load, std::string game, int64_t before);

    std::string game_;
    int64_t before_ = 0;       // 0: the newest rounds
    int64_t oldestShown_ = 0;  // the round id that "Older" pages before
    uint64_t latestLoad_ = 0;
};

} // namespace protection
