#pragma once

/*
 * Players: the accounts table, and the rule that decides whom a request may
 * act for.
 *
 * A request that names a player (form field "userid" or "phone") acts for that
 * player only when it carries a live session token of the same player; the
 * refusal is the same whether the token is missing, expired, revoked or
 * another player's, so it tells nothing about which accounts exist.
 */

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "http/Reply.h"
#include "db/Statement.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

struct Player {
    std::int64_t id = 0;
    std::string phone;
    std::string name;
    std::string passwordHash;
    std::string inviteCode;
    std::int64_t isBounded = 0;
    std::string upiId;
    std::string bankName;
    std::string bankAcc;
    std::string bankIfsc;
    // Balances in hundredths of a chip.
    std::int64_t wallet = 0;
    std::int64_t winningWallet = 0;
    std::int64_t bonus = 0;
    std::int64_t freezeWallet = 0;
};

class Players {
public:
    static constexpr const char* kSessionExpired = "Session expired, please log in again";

    // Row: found and copied to `player`; Done: no such player.
    static Statement::Result ById(Database& database, std::int64_t id, Player& player);
    static Statement::Result ByPhone(Database& database, std::string_view phone, Player& player);

    // Inserts a player with a fresh invite code of their own; 0 on failure.
    static std::int64_t Create(Database& database, std::string_view phone, std::string_view name,
                               std::string_view passwordHash, std::int64_t invitedBy, std::int64_t now);
    // The id of the player whose own invite code is `code`, or 0.
    static std::int64_t InviterOf(Database& database, std::string_view code);

    // The player named by form field `field` ("userid" or "phone"), when this
    // request may act for them; otherwise the refusal to send.
    static std::variant<Player, Reply> ActingFor(const ServerContext& server, Database& database, const Form& form,
                                                 std::string_view field);
};

}  // namespace gameserver
