#include "wallet/WalletEndpoints.h"

#include "db/Database.h"
#include "http/Form.h"
#include "wallet/Balances.h"
#include "wallet/Ledger.h"
#include "wallet/Money.h"
#include "accounts/Players.h"
#include "http/Reply.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"

namespace gameserver {

namespace {

// A transfer is three statements in its transaction: the conditional move,
// which returns every balance after it (the reply's), and both ledger rows.
// The move checks the session's token too, so a transfer that goes through
// needs no statement before it; one that does not is asked again the long
// way, which says why.
struct Direction {
    const char* from;
    const char* to;
    const char* update;  // ?1 user, ?2 hundredths; returns the four balances after the move
    const char* updateWithToken;  // the same, also ?3 the token's digest, ?4 now
    const char* moved;   // "Moved N chips to ..."
    const char* short_;  // refusal when the source lacks the amount
};

constexpr Direction kIntoSafe{
    "wallet", "freeze_wallet",
    "UPDATE users SET wallet = wallet - ?2, freeze_wallet = freeze_wallet + ?2 "
    "WHERE id = ?1 AND wallet >= ?2 RETURNING wallet, winning_wallet, bonus, freeze_wallet",
    "UPDATE users SET wallet = wallet - ?2, freeze_wallet = freeze_wallet + ?2 "
    "WHERE id = ?1 AND wallet >= ?2 AND id = (SELECT user_id FROM sessions WHERE token_hash = ?3 AND expires_at > ?4) "
    "RETURNING wallet, winning_wallet, bonus, freeze_wallet",
    "safe", "Not enough chips in your wallet to move "};

constexpr Direction kOutOfSafe{
    "freeze_wallet", "wallet",
    "UPDATE users SET freeze_wallet = freeze_wallet - ?2, wallet = wallet + ?2 "
    "WHERE id = ?1 AND freeze_wallet >= ?2 RETURNING wallet, winning_wallet, bonus, freeze_wallet",
    "UPDATE users SET freeze_wallet = freeze_wallet - ?2, wallet = wallet + ?2 "
    "WHERE id = ?1 AND freeze_wallet >= ?2 AND id = (SELECT user_id FROM sessions WHERE token_hash = ?3 "
    "AND expires_at > ?4) RETURNING wallet, winning_wallet, bonus, freeze_wallet",
    "wallet", "Not enough chips in your safe to move "};

// The move, its ledger rows and the commit; nothing when the move matched no
// row, the server-trouble reply when a step failed.
std::optional<Reply> Move(const ServerContext& server, Database& database, const Direction& direction,
                          Statement& move, std::int64_t playerId, std::int64_t hundredths, const std::string& amount,
                          Transaction& transaction)
{
    auto moved = move.Step();
    if (moved == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (moved == Statement::Result::Done)
        return std::nullopt;
    BalanceSet after{move.Int(0), move.Int(1), move.Int(2), move.Int(3)};
    if (move.Step() != Statement::Result::Done)
        return Reply::ServerTrouble();
    bool intoSafe = &direction == &kIntoSafe;
    std::int64_t fromAfter = intoSafe ? after.wallet : after.freezeWallet;
    std::int64_t toAfter = intoSafe ? after.freezeWallet : after.wallet;
    if (!Ledger::RecordMove(database, playerId, direction.from, fromAfter, direction.to, toAfter, hundredths,
                            "safe transfer", server.Now())
        || !transaction.Commit())
        return Reply::ServerTrouble();
    Reply reply = Reply::Success("Moved " + amount + " chips to " + direction.moved);
    return Balances::Name(reply, after);
}

std::optional<std::int64_t> WholeChips(const Form& form)
{
    std::string text;
    if (form.Read("amount", FieldKind::Amount, text))
        return std::nullopt;
    auto chips = Money::ParseWholeChips(text);
    if (!chips || *chips == 0)
        return std::nullopt;
    return chips;
}

// The transfer in one statement before its ledger rows, when the request is
// well formed and its token is the named player's live session; nothing
// when it has to be asked the long way.
std::optional<Reply> TransferAtOnce(const ServerContext& server, Database& database, const Form& form,
                                    const Direction& direction)
{
    if (!server.config.requireToken)
        return std::nullopt;
    auto token = form.Credential("Bearer");
    std::string named;
    auto chips = WholeChips(form);
    if (!token || token->empty() || !chips || form.Read("userid", FieldKind::UserId, named))
        return std::nullopt;
    std::int64_t id = 0;
    for (char c : named)
        id = id * 10 + (c - '0');
    std::int64_t hundredths = *chips * Money::kHundredthsPerChip;
    Transaction transaction(database);
    if (!transaction.Began())
        return std::nullopt;
    Statement move = database.Prepare(direction.updateWithToken);
    move.Bind(1, id).Bind(2, hundredths).BindBlob(3, Secrets::Digest(*token)).Bind(4, server.Now());
    return Move(server, database, direction, move, id, hundredths, std::to_string(*chips), transaction);
}

Reply Transfer(const ServerContext& server, Database& database, const Form& form, const Direction& direction)
{
    if (auto done = TransferAtOnce(server, database, form, direction))
        return *done;
    auto acting = Players::ActingFor(server, database, form, "userid");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);

    std::string text;
    if (auto refusal = form.Read("amount", FieldKind::Amount, text))
        return Reply::Refusal(*refusal);
    auto chips = Money::ParseWholeChips(text);
    if (!chips)
        return Reply::Refusal("Enter a whole amount of chips");
    if (*chips == 0)
        return Reply::Refusal("Enter an amount greater than 0");
    std::string amount = std::to_string(*chips);
    std::int64_t hundredths = *chips * Money::kHundredthsPerChip;

    Transaction transaction(database);
    if (!transaction.Began())
        return Reply::ServerTrouble();
    Statement move = database.Prepare(direction.update);
    move.Bind(1, player.id).Bind(2, hundredths);
    if (auto done = Move(server, database, direction, move, player.id, hundredths, amount, transaction))
        return *done;
    return Reply::Refusal(direction.short_ + amount + " chips");
}

}  // namespace

Reply WalletEndpoints::Balances(const ServerContext& server, Database& database, const Form& form)
{
    auto acting = Players::ActingFor(server, database, form, "phone");
    if (auto* refusal = std::get_if<Reply>(&acting))
        return *refusal;
    const Player& player = std::get<Player>(acting);
    std::string wallet = Money::FormatHundredths(player.wallet);
    return Reply::Success("Wallet loaded")
        .With("wallet", wallet)
        .With("chips", wallet)
        .With("winning_wallet", Money::FormatHundredths(player.winningWallet))
        .With("freeze_wallet", Money::FormatHundredths(player.freezeWallet))
        .With("upi_id", player.upiId)
        .With("bonus", Money::FormatHundredths(player.bonus))
        // A client that resumes its session by token, without a login, learns
        // the phone binding here.
        .With("is_bounded", player.isBounded);
}

Reply WalletEndpoints::WalletToSafe(const ServerContext& server, Database& database, const Form& form)
{
    return Transfer(server, database, form, kIntoSafe);
}

Reply WalletEndpoints::SafeToWallet(const ServerContext& server, Database& database, const Form& form)
{
    return Transfer(server, database, form, kOutOfSafe);
}

}  // namespace gameserver
