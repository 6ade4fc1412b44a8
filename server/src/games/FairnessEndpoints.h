#pragma once

/*
 * FairnessEndpoints: what anyone may read to check the rounds of a game.
 *
 * `fairness/epoch` (`game`, optional `round_id`) answers the signed epoch
 * covering that round, or the game's latest one: its fields, the exact
 * `signed` text and its Ed25519 `signature` (hex). The `public_key` it names
 * is informative only; a checker uses the key it carries.
 *
 * `fairness/round` (`game`, `round_id`) answers one round as anyone may see
 * it: `hash`, and once drawn `seed` and `result` (nothing of them before).
 *
 * `verify` (GET, optional `game` and `round_id` in the query) is a page that
 * checks any round in the browser from those two answers, with the formulas
 * printed beside it.
 */

#include "http/Reply.h"

namespace gameserver {

class Database;
class Form;
struct ServerContext;

class FairnessEndpoints {
public:
    static constexpr const char* kVerifyPath = "verify";

    static Reply Epoch(const ServerContext& server, Database& database, const Form& form);
    static Reply RoundRecord(const ServerContext& server, Database& database, const Form& form);
    static Reply VerifyPage(const ServerContext& server, Database& database, const Form& form);
};

}  // namespace gameserver
