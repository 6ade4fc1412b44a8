#include "games/FairnessEndpoints.h"

#include <charconv>

#include "db/Database.h"
#include "games/Epochs.h"
#include "games/Rounds.h"
#include "http/Form.h"

namespace gameserver {

namespace {

bool IsRoundGame(std::string_view name)
{
    return name == "dragon_tiger" || name == "fun_target" || name == "aviator";
}

std::optional<std::int64_t> RoundId(const Form& form)
{
    const std::string* text = form.Find("round_id");
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t id = 0;
    auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), id);
    if (failure != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return id;
}

}  // namespace

Reply FairnessEndpoints::RoundRecord(const ServerContext&, Database& database, const Form& form)
{
    const std::string* game = form.Find("game");
    if (!game || !IsRoundGame(*game))
        return Reply::Refusal("Unknown game");
    auto id = RoundId(form);
    if (!id)
        return Reply::Refusal("Invalid round id");
    Round round;
    auto found = Rounds::Find(database, *game, *id, round);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("No such round");
    Reply::Json result;
    if (round.result) {
        result = Reply::Json::parse(*round.result, nullptr, false);
        if (result.is_discarded())
            result = *round.result;
    }
    return Reply::Success("Round loaded")
        .With("game", round.game)
        .With("round_id", round.id)
        .With("hash", round.hash)
        .With("seed", round.PublicSeed())
        .With("result", std::move(result));
}

Reply FairnessEndpoints::Epoch(const ServerContext&, Database& database, const Form& form)
{
    const std::string* game = form.Find("game");
    if (!game || !IsRoundGame(*game))
        return Reply::Refusal("Unknown game");
    const std::string* round = form.Find("round_id");
    gameserver::Epoch epoch;
    Statement::Result found;
    if (round && !round->empty()) {
        auto id = RoundId(form);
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
        .With("public_key", epoch.publicKeyHex);
}

}  // namespace gameserver
