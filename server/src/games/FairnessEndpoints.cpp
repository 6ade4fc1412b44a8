/*
 * Answers public read requests with the data needed to recompute a round or check an epoch's
 * signature. Both methods validate the game name first, then load a record and turn its stored
 * JSON text into reply fields. Reading can also cause writes: RoundRecord first catches the game
 * up, and Epoch may have a salt fixed. A refusal means the request cannot be met as asked, while
 * ServerTrouble stands for a failed database step or catch-up.
 */
#include "games/FairnessEndpoints.h"


#include "db/Database.h"
#include "games/Epochs.h"
#include "games/RoundRunner.h"
#include "games/Rounds.h"
#include "games/aviator/AviatorGame.h"
#include "http/Form.h"

namespace gameserver {

Reply FairnessEndpoints::RoundRecord(const ServerContext& server, Database& database, const Form& form)
{
    const std::string* game = form.Find("game");
    if (!game || !Rounds::IsRoundGame(*game))
        return Reply::Refusal("Unknown game");
    auto id = Rounds::IdOf(form);
    if (!id)
        return Reply::Refusal("Invalid round id");
    // Caught up as the game's own endpoints are, so a closed round shows
    // its list at once.
    const RoundGame* timed = RoundRunner::Find(*game);
    // Games registered with RoundRunner use its catch-up, Aviator has its own, and any other round
    // game needs none and counts as caught up. Success does not mean the round is drawn: a delay
    // above Epochs::kInlineDelay is left to the runner's thread.
    bool caughtUp = timed ? RoundRunner::CatchUp(server, database, *timed)
                          : *game != AviatorGame::kName || AviatorGame::CatchUp(server, database);
    if (!caughtUp)
        return Reply::ServerTrouble();
    Round round;
    auto found = Rounds::Find(database, *game, *id, round);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("No such round");
    Reply::Json result;
    if (round.result) {
        // Parsing without exceptions lets a result stored as plain text, such as a bare word, fall
        // back to a JSON string. An undrawn round keeps the null that `result` starts with.
        result = Reply::Json::parse(*round.result, nullptr, false);
        if (result.is_discarded())
            result = *round.result;
    }
    // The players' seeds are public from the close; the rest of the key's
    // making with the result.
    Reply::Json contributions = nullptr;
    // Null means no list is stored yet, while an empty array means a stored list without entries
    // or one that does not parse as an array.
    if (round.contributions) {
        contributions = Reply::Json::parse(*round.contributions, nullptr, false);
        if (!contributions.is_array())
            contributions = Reply::Json::array();
    }
    // Until the round has a digest, `digest` and `salt` are empty strings and `delay` is null, so
    // a client can tell that the key's inputs are not there yet.
    return Reply::Success("Round loaded")
        .With("game", round.game)
        .With("round_id", round.id)
        .With("hash", round.hash)
        .With("seed", round.PublicSeed())
        .With("result", std::move(result))
        .With("contributions", std::move(contributions))
        .With("digest", round.digestHex.value_or(""))
        .With("salt", round.digestHex ? round.saltHex : std::string())
        .With("delay", round.digestHex ? Reply::Json(round.delay) : Reply::Json(nullptr));
}

Reply FairnessEndpoints::Epoch(const ServerContext& server, Database& database, const Form& form)
{
    const std::string* game = form.Find("game");
    if (!game || !Rounds::IsRoundGame(*game))
        return Reply::Refusal("Unknown game");
    const std::string* round = form.Find("round_id");
    // The namespace is spelled out because inside this method plain `Epoch` names the method
    // itself.
    gameserver::Epoch epoch;
    Statement::Result found;
    // An empty round_id counts as absent and selects the latest epoch; a malformed one is refused
    // instead of falling back to it.
    if (round && !round->empty()) {
        auto id = Rounds::IdOf(form);
        if (!id)
            return Reply::Refusal("Invalid round id");
        found = Epochs::Covering(database, *game, *id, epoch);
    } else {
        found = Epochs::Latest(database, *game, epoch);
    }
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("No signed epoch covers this round");
    // The salt is fixed (and published with its list) once its window has
    // closed; asking fixes it then.
    std::string saltHex, saltList;
    auto salt = Epochs::Salt(database, epoch, saltHex, saltList);
    // The rfind at position 0 is a prefix test, so text after the rule's name is allowed.
    // KeyRuleFor is called for its effect on the stored salt, with the epoch's first round
    // whichever round was asked for; hence the second read. If there is still no row, the epoch is
    // answered with an empty list.
    if (salt == Statement::Result::Done && epoch.saltRule.rfind(Epochs::kSaltRule, 0) == 0) {
        auto rule = Epochs::KeyRuleFor(server, database, epoch.game, epoch.firstRound);
        if (!rule)
            return Reply::ServerTrouble();
        salt = Epochs::Salt(database, epoch, saltHex, saltList);
    }
    if (salt == Statement::Result::Error)
        return Reply::ServerTrouble();
    Reply::Json listed = Reply::Json::array();
    if (salt == Statement::Result::Row) {
        listed = Reply::Json::parse(saltList, nullptr, false);
        if (!listed.is_array())
            listed = Reply::Json::array();
    }
    return Reply::Success("Epoch loaded")
        .With("game", epoch.game)
        .With("number", epoch.number)
        .With("first_round", epoch.firstRound)
        .With("rounds", epoch.rounds)
        .With("head", epoch.headHex)
        .With("delay", epoch.delay)
        .With("salt_rule", epoch.saltRule)
        .With("published_at", epoch.publishedAt)
        .With("signed", epoch.SignedText())
        .With("signature", epoch.signatureHex)
        .With("public_key", epoch.publicKeyHex)
        .With("salt", saltHex)
        .With("salt_contributions", std::move(listed));
}

}  // namespace gameserver
