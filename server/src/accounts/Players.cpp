/*
 * Reads and creates rows of the users table and turns a request into the player it acts for.
 * Lookups by id, phone or session token differ in their WHERE clause but select the same columns,
 * so Fill can copy each of them into a Player. ActingFor builds on these: it reads the named
 * player from the form, then matches that name against the session token or, when tokens are not
 * required, looks the player up directly.
 */
#include "accounts/Players.h"

#include "db/Database.h"
#include "http/Form.h"
#include "base/Secrets.h"
#include "base/ServerContext.h"

namespace gameserver {

namespace {

// The same columns, in the order Fill reads them, for each way of finding a player.
constexpr const char* kById =
    "SELECT users.id, phone, name, password_hash, invite_code, is_bounded, upi_id, bank_name, bank_acc, bank_ifsc, "
    "wallet, winning_wallet, bonus, freeze_wallet FROM users WHERE id = ?1";
constexpr const char* kByPhone =
    "SELECT users.id, phone, name, password_hash, invite_code, is_bounded, upi_id, bank_name, bank_acc, bank_ifsc, "
    "wallet, winning_wallet, bonus, freeze_wallet FROM users WHERE phone = ?1";
// The expiry test sits in the query, so an expired token looks the same as an unknown one: no row.
constexpr const char* kByToken =
    "SELECT users.id, phone, name, password_hash, invite_code, is_bounded, upi_id, bank_name, bank_acc, bank_ifsc, "
    "wallet, winning_wallet, bonus, freeze_wallet FROM sessions JOIN users ON users.id = sessions.user_id "
    "WHERE sessions.token_hash = ?1 AND sessions.expires_at > ?2";

// Reads columns by position, so a change to the column list must be made in all three queries and
// here. On Done or Error the player is left untouched.
Statement::Result Fill(Statement& query, Player& player)
{
    auto result = query.Step();
    if (result != Statement::Result::Row)
        return result;
    player.id = query.Int(0);
    player.phone = query.Text(1);
    player.name = query.Text(2);
    player.passwordHash = query.Text(3);
    player.inviteCode = query.Text(4);
    player.isBounded = query.Int(5);
    player.upiId = query.Text(6);
    player.bankName = query.Text(7);
    player.bankAcc = query.Text(8);
    player.bankIfsc = query.Text(9);
    player.wallet = query.Int(10);
    player.winningWallet = query.Int(11);
    player.bonus = query.Int(12);
    player.freezeWallet = query.Int(13);
    return result;
}

}  // namespace

Statement::Result Players::ById(Database& database, std::int64_t id, Player& player)
{
    Statement query = database.Prepare(kById);
    query.Bind(1, id);
    return Fill(query, player);
}

Statement::Result Players::ByPhone(Database& database, std::string_view phone, Player& player)
{
    Statement query = database.Prepare(kByPhone);
    query.Bind(1, phone);
    return Fill(query, player);
}

// Returns the new id. Only an invite code already in use leads to another round; a failed insert
// ends with 0 at once, since another code would not cure it.
std::int64_t Players::Create(Database& database, std::string_view phone, std::string_view name,
                             std::string_view passwordHash, std::int64_t invitedBy, std::int64_t now)
{
    // Eight characters of a 32-letter alphabet make a collision rare; a few
    // retries make a failure from one practically impossible.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string code = Secrets::RandomCode(8);
        if (InviterOf(database, code) != 0)
            continue;
        Statement insert = database.Prepare(
            "INSERT INTO users(phone, name, password_hash, invite_code, invited_by, created_at) "
            "VALUES(?1, ?2, ?3, ?4, NULLIF(?5, 0), ?6)");
        // An invitedBy of 0 means nobody and is stored as NULL, not as a reference to a player 0.
        insert.Bind(1, phone).Bind(2, name).Bind(3, passwordHash).Bind(4, code).Bind(5, invitedBy).Bind(6, now);
        return insert.Run() ? database.LastInsertId() : 0;
    }
    return 0;
}

// 0 covers an empty code, an unknown one and a failed query alike.
std::int64_t Players::InviterOf(Database& database, std::string_view code)
{
    if (code.empty())
        return 0;
    Statement query = database.Prepare("SELECT id FROM users WHERE invite_code = ?1");
    query.Bind(1, code);
    return query.Step() == Statement::Result::Row ? query.Int(0) : 0;
}

// Callers must test which alternative they hold: a Player to act for, or a Reply to send back as
// it is.
std::variant<Player, Reply> Players::ActingFor(const ServerContext& server, Database& database, const Form& form,
                                               std::string_view field)
{
    // A field other than "userid" is read and compared as a phone.
    bool byId = field == "userid";
    std::string named;
    if (auto refusal = form.Read(field, byId ? FieldKind::UserId : FieldKind::Phone, named))
        return Reply::Refusal(*refusal);
    // Builds the number digit by digit, so "305" goes 3, 30, 305. It relies on `named` holding
    // digits only.
    std::int64_t id = 0;
    if (byId)
        for (char c : named)
            id = id * 10 + (c - '0');

    Player player;
    if (server.config.requireToken) {
        auto token = form.Credential("Bearer");
        if (!token || token->empty())
            return Reply::Refusal(kSessionExpired);
        // One read finds the token's player, who must be the one named.
        Statement query = database.Prepare(kByToken);
        // The token is bound as a digest blob, the form in which Sessions::Create stores it.
        // Binding it as text would not match.
        query.BindBlob(1, Secrets::Digest(*token)).Bind(2, server.Now());
        auto found = Fill(query, player);
        // A database fault is kept apart from a bad token, so a player with a live session is not
        // told to log in again.
        if (found == Statement::Result::Error)
            return Reply::ServerTrouble();
        // The name in the form must match the token's player in the same field it was given in, id
        // against id or phone against phone.
        if (found == Statement::Result::Done || (byId ? player.id != id : player.phone != named))
            return Reply::Refusal(kSessionExpired);
        return player;
    }

    // Reached only with requireToken off, where the form field alone selects the player and an
    // unknown one gets its own message.
    auto found = byId ? ById(database, id, player) : ByPhone(database, named, player);
    if (found == Statement::Result::Error)
        return Reply::ServerTrouble();
    if (found == Statement::Result::Done)
        return Reply::Refusal("Unknown user");
    return player;
}

}  // namespace gameserver
